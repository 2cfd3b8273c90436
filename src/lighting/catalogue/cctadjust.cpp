/*
 * Works out how dimming the white and blue channels separately changes a luminaire's colour and
 * light. SearchChannels tries whole blue percentages, derives white from a fixed sum and asks
 * ChannelMix for the colour temperature of each pair. The pair found then feeds SurfaceLight,
 * whose figures ColumnLines carries down through the water, while the blue share goes through
 * MixChromaticity to a diagram position or a display colour. The functions keep no state, so a
 * second search pass must be given the first one's results.
 */
#include "cctadjust.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/LightFormulas.h"

#include <algorithm>
#include <cmath>

namespace CctAdjust {

namespace {
// The blue cursor's range is a 16-bit integer: the second pass can never push blue further.
constexpr int kBlueLimit = 32767;

// Illuminance and PAR per unit of light of each LED.
constexpr double kWhiteLux = 136, kBlueLux = 29.7;
constexpr double kWhitePar = 0.431, kBluePar = 2.07;
} // namespace

Mix ChannelMix(float nativeBlue, int bluePercent, int whitePercent)
{
    // Settings are power and the curve turns them into light before the native shares weight them.
    // With equal non-zero settings the curve factor cancels out and the native blue share comes
    // back.
    const double blue = nativeBlue * DimmerCurveInverse(bluePercent / 100.0);
    const double white = (1 - double(nativeBlue)) * DimmerCurveInverse(whitePercent / 100.0);
    Mix m;
    // Written as a negation so that a NaN sum also counts as unlit.
    if (!(blue + white > 0))
        return m;
    m.lit = true;
    m.blueShare = float(blue / (blue + white));
    m.cct = MixCct(m.blueShare);
    return m;
}

bool CctShown(float cct)
{
    // NaN passes the first two tests; only isfinite stops it.
    return cct != 0 && !(cct > kLargestShownCct) && std::isfinite(cct);
}

QString CctText(float cct)
{
    return CctShown(cct) ? Format3Sig(cct) : QStringLiteral("???");
}

QString ChannelText(int percent)
{
    return QString::number(percent) + u'%';
}

QString AverageText(int bluePercent, int whitePercent)
{
    return SignPlaceText((double(bluePercent) + whitePercent) / 2).trimmed();
}

// With percent 0.75 the channels add up to 150: blue 0 to 49 would need white above 100 and is
// skipped, so the first setting made is blue 50, white 100. Blue then rises and white falls until
// the goal is reached or the range ends. A goal not above `startCct` makes no setting and counts
// as reached.
SearchResult SearchChannels(double goal, float percent, float nativeBlue, float startCct, int blueMax,
                            bool beyondFullBlue)
{
    SearchResult r;
    r.blueMax = blueMax;
    r.cct = startCct;
    const float channels = 200.0f * percent; // both channels together keep the mean power
    // The caller's setting is a fraction of full power; anything else leaves the cursors alone.
    if (!std::isfinite(channels) || channels > 1e6f) {
        r.reached = !(goal > r.cct);
        return r;
    }
    // One below the first candidate, because the loop increments before testing. The second pass
    // also starts again from blue 0.
    int blue = -1;
    while ((beyondFullBlue ? blue < kBlueLimit : blue < 100) && goal > r.cct) {
        ++blue;
        const long long white = CLng(double(channels - float(blue))); // a whole percentage
        if (white < 0) {
            // Leaves before a setting is made, so the previous pair stays the result.
            r.whiteEmpty = true;
            break;
        }
        if (white > 100)
            continue;
        if (beyondFullBlue && blue > r.blueMax)
            r.blueMax = blue;
        r.set = true;
        r.blue = blue;
        r.white = int(white);
        const Mix m = ChannelMix(nativeBlue, r.blue, r.white);
        // An unlit pair counts as 0 K, which keeps the search going for any positive goal.
        r.cct = m.lit ? m.cct : 0;
    }
    // Covers a last setting that brought white to exactly 0, where the loop ended without trying a
    // negative value.
    if (r.set && r.white == 0)
        r.whiteEmpty = true;
    r.reached = !(goal > r.cct);
    return r;
}

Surface SurfaceLight(double luxTop, double parTop, float percent, float inputCct, float mixCct,
                     int bluePercent, int whitePercent)
{
    const double bi = BlueFractionForCct(inputCct);
    const double bm = BlueFractionForCct(mixCct);
    // Light at the mean setting relative to light at the starting one. The channel settings are
    // percentages and `percent` is a fraction, hence 200 for the mean of two. With an unchanged
    // mean the ratio is 1 and only the colour shift alters lux and PAR.
    const double ratio =
        DimmerCurveInverse((double(bluePercent) + whitePercent) / 200) / DimmerCurveInverse(percent);
    Surface s;
    s.lux = luxTop * ratio * (kWhiteLux * (1 - bm) + kBlueLux * bm) / (kWhiteLux * (1 - bi) + kBlueLux * bi);
    s.par = parTop * ratio * (kWhitePar * (1 - bm) + kBluePar * bm) / (kWhitePar * (1 - bi) + kBluePar * bi);
    return s;
}

Point MixChromaticity(float blueShare)
{
    const double s = blueShare;
    return {(1 - s) * kWhiteLedX + s * kBlueLedX, (1 - s) * kWhiteLedY + s * kBlueLedY};
}

Point DiagramPixel(const Point& xy)
{
    // Pixel rows count downward, so y is flipped: x = y = 0.225 lands at (75, 75), and y = 0 on
    // the bottom edge at 150.
    return {150 * xy.x / 0.45, 150 - 150 * xy.y / 0.45};
}

std::array<double, 3> LightColour(const Point& xy)
{
    // X, Y and Z add up to 1, so only the hue counts; brightness is set by the scaling below. A
    // colour outside the RGB range gives a negative channel, which is cut to 0.
    const double X = xy.x, Y = xy.y, Z = 1 - xy.x - xy.y;
    std::array<double, 3> c{3.240479 * X - 1.53715 * Y - 0.498535 * Z,
                            -0.969256 * X + 1.875992 * Y + 0.041556 * Z,
                            0.055648 * X - 0.204043 * Y + 1.057311 * Z};
    const double m = Max({c[0], c[1], c[2]});
    // Only a point without any positive channel would leave nothing to scale by; it shows black.
    if (!(m > 0) || !std::isfinite(m))
        return {0, 0, 0};
    for (double& v : c)
        v = Max(0.0, 255 * v / m);
    return c;
}

int FadedColour(const std::array<double, 3>& rgb, double transmission)
{
    int colour = 0;
    int weight = 1;
    for (double v : rgb) {
        const double faded = transmission * v;
        // Limited before packing so that no channel spills into the next. {255, 128, 0} at
        // transmission 0.5 gives 128, 64 and 0, packed as 128 + 64 × 256 = 16512.
        const long long c = std::isfinite(faded) ? CLng(std::clamp(faded, 0.0, 255.0)) : 0;
        colour += int(c) * weight;
        weight *= 256;
    }
    return colour;
}

QString ValuesLine(double lux, double par, bool parKnown)
{
    const QString head = Format3Sig(lux) + QStringLiteral(" Lux");
    if (!parKnown)
        return head + QStringLiteral(" / ? µE/m².s");
    return head + QStringLiteral(" / ") + Format3Sig(par) + QStringLiteral("µE/m².s");
}

std::array<QString, 3> ColumnLines(const Surface& top, double waterHeightCm)
{
    // Decided once at the surface for all three lines, as the depths only multiply that figure.
    const bool parKnown = top.par > 0 && std::isfinite(top.par);
    const double half = WaterTransmission(waterHeightCm / 2);
    const double bottom = WaterTransmission(waterHeightCm);
    return {ValuesLine(top.lux, top.par, parKnown), ValuesLine(top.lux * half, top.par * half, parKnown),
            ValuesLine(top.lux * bottom, top.par * bottom, parKnown)};
}

} // namespace CctAdjust
