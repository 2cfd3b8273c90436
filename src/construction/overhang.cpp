#include "overhang.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"

#include <cmath>

namespace Overhang {

QString DimensionRefusal(double Lo, double La, double H, double W)
{
    if (Lo < 10)
        return QStringLiteral("Longueur trop petite");
    if (La < 10)
        return QStringLiteral("Largeur trop petite");
    if (H < 10)
        return QStringLiteral("Hauteur trop petite");
    if (W < 10)
        return QStringLiteral("Hauteur d'eau trop petite");
    if (Lo < La)
        return QStringLiteral("La largeur ne peut pas être supérieure à la longueur");
    if (W >= H)
        return QStringLiteral("La hauteur d'eau doit être inférieure à la hauteur du bac");
    return {};
}

double EdgeLoad(double load, double Lo, double La)
{
    return load / ((La + La) + (Lo + Lo));
}

double MaxOverhang(const Tank& t, double s)
{
    const double k = 600 / s;
    const double P = kGlassDensity * (t.H * t.EV) + t.Q;
    const double water = kSeawaterDensity * t.W;
    const double sum = P * P + water * (t.EF * t.EF) / 3 * k;
    return (std::pow(sum, 0.5) - kGlassDensity * (t.H * t.EV) - t.Q) / water;
}

Rating SafetyCoefficient(const Tank& tank, double overhang)
{
    Rating r;
    while (r.passes < kMaxPasses) {
        r.s += kStep;
        ++r.passes;
        if (overhang >= MaxOverhang(tank, r.s))
            return r;
    }
    r.capped = true;
    return r;
}

QString OneDecimalDown(double value)
{
    return Str(Int(10 * value) / 10);
}

Verdict Judge(double s)
{
    if (s > kReference)
        return Verdict::Safe;
    if (s < kWarning)
        return Verdict::Insufficient;
    return Verdict::TooLow;
}

int CoefficientColour(double s)
{
    switch (Judge(s)) {
    case Verdict::Safe: return HsvToRgb(120, 100, 100);
    case Verdict::Insufficient: return HsvToRgb(0, 100, 100);
    case Verdict::TooLow: break;
    }
    return HsvToRgb(int(CLng((s - kWarning) * 120 / (kReference - kWarning))), 100, 100);
}

} // namespace Overhang
