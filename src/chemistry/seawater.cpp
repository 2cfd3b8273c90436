#include "seawater.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <cmath>

namespace Seawater {

namespace {

// The salinity being tried goes past the ceiling by more than half a step: the wanted value is out of
// reach. Half a step absorbs the drift of the repeated additions.
bool PastCeiling(double salinity, double ceiling, double step)
{
    return salinity > ceiling + step / 2;
}

double Mass(double salinity, double t)
{
    return SeawaterDensity(static_cast<float>(salinity), static_cast<float>(t));
}

} // namespace

double SalinityFromConductivity(double conductivity, double t)
{
    const double t68 = 1.00024 * t;
    const double r = conductivity / kReferenceConductivity;
    const double rt35 =
        (((1.0031e-9 * t68 - 6.9698e-7) * t68 + 1.104259e-4) * t68 + 2.00564e-2) * t68 + 0.6766097;
    const double p = kPressure;
    const double rp = 1 + p * (2.070e-5 + p * (-6.370e-10 + p * 3.989e-15)) /
                              (1 + 0.03426 * t68 + 0.0004464 * t68 * t68 + (0.4215 - 0.003107 * t68) * r);
    const double rt = r / (rp * rt35);
    if (rt < 0)
        RaiseError(5, QStringLiteral("Invalid procedure call or argument"));
    const double x = std::sqrt(rt);
    const double dt = t68 - 15;
    const double s = ((((2.7081 * x - 7.0261) * x + 14.0941) * x + 25.3851) * x - 0.1692) * x + 0.0080 +
                     dt / (1 + 0.0162 * dt) *
                         (((((-0.0144 * x + 0.0636) * x - 0.0375) * x - 0.0066) * x - 0.0056) * x + 0.0005);
    return Max(0.0, s);
}

std::optional<ConductivityFound> ConductivityFromSalinity(double salinity, double t, double ceiling)
{
    // The steps are accumulated by repeated addition, not multiplied: the digits shown depend on it.
    double conductivity = -kConductivityStep;
    double reached = 0;
    do {
        conductivity += kConductivityStep;
        if (conductivity > ceiling + kConductivityStep / 2)
            return std::nullopt;
        reached = SalinityFromConductivity(conductivity, t);
    } while (reached < salinity);
    return ConductivityFound{conductivity, reached};
}

double SpecificGravity(double salinity, double t)
{
    return Mass(salinity, t) / PureWaterDensity(t);
}

std::optional<double> SalinityFromSpecificGravity(double sg, double t, double ceiling)
{
    double salinity = -kGravityStep;
    do {
        salinity += kGravityStep;
        if (PastCeiling(salinity, ceiling, kGravityStep))
            return std::nullopt;
    } while (SpecificGravity(salinity, t) < sg);
    return salinity;
}

double SaltPerLitre(double salinity, double t)
{
    return Mass(salinity, t) * salinity / 1000;
}

namespace {

// Climbs from salinity 0 in fine steps until `value` reaches the wanted figure; nothing past the ceiling.
template <typename F> std::optional<double> ClimbFine(double wanted, double ceiling, F value)
{
    double salinity = 0;
    while (value(salinity) < wanted) {
        salinity += kFineStep;
        if (PastCeiling(salinity, ceiling, kFineStep))
            return std::nullopt;
    }
    return salinity;
}

} // namespace

std::optional<double> SalinityFromSaltPerLitre(double gl, double t, double ceiling)
{
    return ClimbFine(gl, ceiling, [t](double salinity) { return SaltPerLitre(salinity, t); });
}

std::optional<double> SalinityFromMassDensity(double rho, double t, double ceiling)
{
    return ClimbFine(rho, ceiling, [t](double salinity) { return Mass(salinity, t); });
}

std::optional<double> SalinityReaching(double wanted, double ceiling, const std::function<double(double)>& reached)
{
    return ClimbFine(wanted, ceiling, reached);
}

} // namespace Seawater
