#include "shell/formulas/SeawaterDensity.h"

#include "shell/core/RunError.h"

#include <cmath>

double PureWaterDensity(double t)
{
    // Highest power first, the way the polynomial is published, so results match to the last digit.
    return ((((6.536332e-9 * t - 1.120083e-6) * t + 1.001685e-4) * t - 9.095290e-3) * t + 6.793952e-2) * t +
           999.842594;
}

double SeawaterDensity(float salinity, float temperature)
{
    const double s = salinity;
    const double t = temperature;
    if (s < 0)
        RaiseError(5, QStringLiteral("Invalid procedure call or argument"));
    const double a =
        0.824493 - 4.0899e-3 * t + 7.6438e-5 * t * t - 8.2467e-7 * t * t * t + 5.3875e-9 * t * t * t * t;
    const double b = -5.72466e-3 + 1.0227e-4 * t - 1.6546e-6 * t * t;
    const double c = 4.8314e-4;
    return s * (std::pow(s, 0.5) * b + s * c + a) + PureWaterDensity(t);
}
