#include "shell/formulas/Colour.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <cmath>

namespace {

// Colour channels are rounded like every integer conversion of the program: halves to even.
// (std::nearbyint follows the default round-to-nearest-even mode.)
long long RoundEven(double v)
{
    return static_cast<long long>(std::nearbyint(v));
}

} // namespace

int HsvToRgb(int hue, int saturation, int value)
{
    const long long mx = RoundEven(double(value) * 255 / 100);
    const long long mn = RoundEven(double(100 - saturation) * double(mx) / 100);
    // The step is kept in single precision on purpose: hue 30 must land on the half (127.5) and go to
    // the even 128, as the colour pickers of the other tools do.
    const float step = float(double(mx - mn) / 60);
    auto ramp = [&](int amount) { return RoundEven(double(mn) + double(step) * amount); };
    long long r = 0, g = 0, b = 0;
    if (hue < 0 || hue > 360)
        return 0;
    if (hue <= 60) {
        r = mx, g = ramp(hue), b = mn;
    } else if (hue <= 120) {
        r = ramp(120 - hue), g = mx, b = mn;
    } else if (hue <= 180) {
        r = mn, g = mx, b = ramp(hue - 120);
    } else if (hue <= 240) {
        r = mn, g = ramp(240 - hue), b = mx;
    } else if (hue <= 300) {
        r = ramp(hue - 240), g = mn, b = mx;
    } else {
        r = mx, g = mn, b = ramp(360 - hue);
    }
    return int(r + 256 * g + 65536 * b);
}

double DeviationColour(const QString& text, double target, int tolerance)
{
    if (text.isEmpty())
        return 14737632; // &HE0E0E0: nothing typed yet
    const double v = LeadingNumber(text);
    double d = 0;
    if (target == 0)
        d = v == 0 ? 0 : 1;
    else if (tolerance < 0)
        d = 1;
    else if (tolerance == 0)
        d = v / target / 2;
    else
        d = (v - target) * (100.0 / tolerance) / target;
    const int hue = int(RoundEven((1 - Min(1.0, std::fabs(d))) * 120));
    return HsvToRgb(hue, 100, 100);
}

void RgbToChromaticity(double r, double g, double b, double& x, double& y, double& z)
{
    const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.072175 * b;
    const double Z = 0.0193339 * r + 0.119192 * g + 0.9503041 * b;
    const double sum = X + Y + Z;
    if (sum == 0)
        RaiseError(RunErrors::Overflow, QStringLiteral("Overflow"));
    x = X / sum;
    y = Y / sum;
    z = Z / sum;
}

void RgbToHsl240(int r8, int g8, int b8, int& h, int& s, int& l)
{
    // Single precision throughout, so that greys land on the same lightness as the colour dialogs.
    const float r = float(r8) / 255.0f;
    const float g = float(g8) / 255.0f;
    const float b = float(b8) / 255.0f;
    const float mx = Max({r, g, b});
    const float mn = Min({r, g, b});
    const float lf = (mx + mn) / 2.0f;
    float sf = 0;
    float hue = 0;
    if (mx != mn) {
        sf = lf < 0.5f ? (mx - mn) / (mx + mn) : (mx - mn) / (2.0f - mx - mn);
        if (mx == r)
            hue = (g - b) / (mx - mn);
        else if (mx == g)
            hue = (b - r) / (mx - mn) + 2.0f;
        else
            hue = (r - g) / (mx - mn) + 4.0f;
    }
    h = int(RoundEven(double(hue * 239.0f))) / 6; // C++ division drops the fraction toward zero
    if (h < 0)
        h += 240;
    s = int(std::floor(double(sf * 239.0f)));
    l = int(std::floor(double(lf * 239.0f)));
}

int ContrastTextColour(int colour)
{
    const int r = colour % 256;
    const int g = (colour / 256) % 256;
    const int b = (colour / 65536) % 256;
    return 77 * r + 151 * g + 28 * b < 32640 ? 0xFFFFFF : 0;
}

double CctExponential(double x, double y)
{
    // n carries the opposite sign of the published form, which divides by (y - ye) and takes e^(-n/t).
    if (x > 0.247) {
        const double n = (x - 0.3366) / (0.1735 - y);
        if (std::fabs(n / 0.07) >= 308)
            return 100000000.0;
        return -949.86315 + 6253.80338 * std::exp(n / 0.92159) + 28.70599 * std::exp(n / 0.20039) +
               0.00004 * std::exp(n / 0.07125);
    }
    const double n = (x - 0.3356) / (0.1691 - y);
    if (std::fabs(n / 0.015) >= 308)
        return 100000000.0;
    return 36284.48953 + 0.00228 * std::exp(n / 0.07861) + 5.4535e-36 * std::exp(n / 0.01543);
}

double CctFromXy(double x, double y)
{
    const double yp = -2.9145 * x * x + 2.878 * x - 0.2912;
    if (!(x > 0.205 && x < 0.64 && std::fabs(y - yp) / yp < 0.2))
        return 0;
    return CctExponential(x, y);
}
