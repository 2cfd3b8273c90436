/*
 * Works out density from salinity and temperature, and goes back from density to salinity by
 * trying rising salinities through the same formula.
 */
#include "derived.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/SeawaterDensity.h"

#include <cmath>

namespace Logbook {

double MeanTemperature(double tMin, double tMax)
{
    const double sum = tMax + tMin;
    // A zero counts as no reading, so the sum is then the other temperature itself: 24 and 0 give
    // 24, not 12.
    return (tMin != 0 && tMax != 0) ? sum / 2 : sum;
}

QString DensityCaption(double t)
{
    return QStringLiteral("Densité à ") + Str(t) + QStringLiteral("°C");
}

DensityTexts DensityFor(double s, double t)
{
    const DensityTexts unknown{QStringLiteral("?"), QStringLiteral("?")};
    // The 3e38 bound lies under the largest float, so the casts below cannot overflow.
    if (!std::isfinite(s) || !std::isfinite(t) || s < 0 || std::fabs(s) > 3e38 || std::fabs(t) > 3e38)
        return unknown;
    const double rho = SeawaterDensity(float(s), float(t));
    const double pure = PureWaterDensity(t);
    const double mv = Int(rho * 10 + 0.5) / 10;
    const double sg = Int(rho / pure * 10000 + 0.5) / 10000;
    if (!std::isfinite(mv) || !std::isfinite(sg))
        return unknown;
    return {Str(mv).trimmed(), Str(sg).trimmed()};
}

std::optional<double> SalinityForDensity(double target, double t, bool gravity)
{
    if (!std::isfinite(target) || !std::isfinite(t) || std::fabs(t) > 3e38)
        return std::nullopt;
    const double pure = PureWaterDensity(t);
    // Counting whole tenths keeps rounding errors from adding up from step to step.
    for (int k = 0; k <= 2000; ++k) {
        const double s = k / 10.0;
        double value = SeawaterDensity(float(s), float(t));
        if (gravity)
            value /= pure;
        if (value >= target)
            return s;
    }
    return std::nullopt;
}

QString SalinityText(double s)
{
    // For example, 35.26 gives 353.1, cut to 353, hence 35.3.
    return Str(Int(s * 10 + 0.5) / 10);
}

} // namespace Logbook
