#include "shell/formulas/LightFormulas.h"

#include "shell/formulas/Colour.h"

#include <cmath>

double DimmerCurve(double light)
{
    return 0.5 * light + 0.5 * light * light;
}

double DimmerCurveInverse(double power)
{
    return std::sqrt(2 * power + 0.25) - 0.5;
}

double WaterTransmission(double depthCm)
{
    return std::exp(-0.0115525102064553 * depthCm);
}

float MixCct(float blueFraction)
{
    const double p = blueFraction;
    const double x = (1 - p) * kWhiteLedX + p * kBlueLedX;
    const double y = (1 - p) * kWhiteLedY + p * kBlueLedY;
    const double yp = -2.9145 * x * x + 2.878 * x - 0.2912;
    // An absolute band here, not the relative one of CctFromXy: the mix line crosses the locus
    // steeply and the relative band would keep it far too long.
    if (!(x > 0.205 && x < 0.64 && y > yp - 0.05 && y < yp + 0.05))
        return 0;
    return float(CctExponential(x, y));
}

float BlueFractionForCct(float target)
{
    float p = 0;
    // Bounded: at most 1001 steps before p reaches 1.
    do {
        p = float(double(p) + 0.001);
    } while (!(p >= 1 || MixCct(p) >= target));
    return p;
}
