/*
 * Turns a dimmer power into lux and PAR by spreading the ramps' light over the larger of the lit
 * and tank areas, then attenuating it with depth, and converts the power/light text both ways.
 */
#include "rampPower.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/LightFormulas.h"

#include <cmath>

namespace Distribution {

PowerFigures RampPowerFigures(double powerPercent, double ramps, double litArea, double tankArea,
                              double waterCm, double flux, double ppf)
{
    PowerFigures f;
    f.lightPercent = 100 * DimmerCurveInverse(static_cast<float>(powerPercent / 100));
    // Negated so that a NaN area also returns here, with lightPercent already set.
    if (!(tankArea > 0))
        return f;
    const double light = ramps * f.lightPercent / 100;
    const double ratio = litArea / tankArea;
    const double e = ratio > 1 ? light / litArea : light / tankArea;
    auto column = [&](double below, std::array<QString, 4>& out) {
        // With 0.5 m² lit in a 1 m² tank, ratio is 0.5 and the surface value is twice the one
        // below; a lit area of 0 leaves only the surface text empty.
        const double values[4] = {ratio < 1 ? below / ratio : below, below,
                                  WaterTransmission(waterCm / 2) * below, WaterTransmission(waterCm) * below};
        for (int k = 0; k < 4; ++k)
            out[k] = std::isfinite(values[k]) ? Format3Sig(values[k]) : QString();
    };
    column(e * flux, f.lux);
    // A NaN product fails this test too.
    if (e * ppf >= 0)
        column(e * ppf, f.par);
    return f;
}

PowerLight ParsePowerLight(const QString& text)
{
    PowerLight p;
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return p;
    p.hasSlash = true;
    p.power = ValOrNaN(text.left(slash));
    p.light = ValOrNaN(text.mid(slash + 1));
    return p;
}

QString PowerLightText(double powerPercent, double lightPercent)
{
    // Fractions are dropped, so ParsePowerLight does not get them back.
    return Str(Int(powerPercent)) + u'/' + Str(Int(lightPercent));
}

} // namespace Distribution
