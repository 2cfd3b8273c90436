/*
 * Measures colours on a photographed test kit and turns them into a value. ReferenceMeans samples
 * the two references, LevelsFrom makes an offset and a gain of them, and CorrectPicture rewrites
 * the photograph with these. Mean colours measured afterwards go through FiguresOf, and
 * CuvetteValue interpolates on the chosen channel.
 */
#include "testkit.h"

#include "huenames.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"

#include <cmath>

namespace TestKit {

namespace {

QRgb ReadPoint(const QImage& picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return qRgb(255, 255, 255);
    return picture.pixel(x, y);
}

} // namespace

std::array<double, 3> ReferenceMeans(QImage& picture, int x, int y, bool invert)
{
    double r = 0, g = 0, b = 0;
    for (int yy = y - 5; yy <= y + 5; ++yy)
        for (int xx = x - 5; xx <= x + 5; ++xx) {
            const QRgb c = ReadPoint(picture, xx, yy);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            if (invert && picture.rect().contains(xx, yy))
                picture.setPixel(xx, yy, qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)));
        }
    // 121 is the full 11 × 11 count: points beyond the edge are counted too, as white, and pull
    // the mean of a border square towards white.
    return {r / 121, g / 121, b / 121};
}

bool IsBlackReference(const std::array<double, 3>& m)
{
    return m[0] + m[1] + m[2] < 384;
}

Levels LevelsFrom(const std::array<double, 3>& white, const std::array<double, 3>& black)
{
    // With white 235 and black 15 the gain is 255 / 220, so a channel of 100 becomes 85 × 1.159,
    // about 98.5.
    const double w = Max({white[0], white[1], white[2]});
    const double k = Min({black[0], black[1], black[2]});
    return Levels{k, 255 / (w - k)};
}

bool CorrectPixel(QRgb in, const Levels& l, QRgb& out)
{
    const double c[3] = {(qRed(in) - l.k) * l.gain, (qGreen(in) - l.k) * l.gain, (qBlue(in) - l.k) * l.gain};
    if (c[0] < 0 || c[1] < 0 || c[2] < 0)
        return false;
    auto channel = [](double v) { return static_cast<int>(std::min<long long>(CLng(v), 255)); };
    out = qRgb(channel(c[0]), channel(c[1]), channel(c[2]));
    return true;
}

void CorrectPicture(QImage& picture, const Levels& levels)
{
    // The same 256 results for every pixel: computed once (-1 where a channel falls below 0).
    int table[256];
    for (int v = 0; v < 256; ++v) {
        const double c = (v - levels.k) * levels.gain;
        table[v] = c < 0 ? -1 : static_cast<int>(std::min<long long>(CLng(c), 255));
    }
    for (int y = 0; y < picture.height(); ++y) {
        // Each line is read as QRgb, four bytes a pixel, so the picture must be in a 32-bit
        // format.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int r = table[qRed(line[x])], g = table[qGreen(line[x])], b = table[qBlue(line[x])];
            if (r >= 0 && g >= 0 && b >= 0)
                line[x] = qRgb(r, g, b);
        }
    }
}

RowFigures FiguresOf(int r, int g, int b)
{
    int h = 0, s = 0, l = 0;
    RgbToHsl240(r, g, b, h, s, l);
    RowFigures f;
    // The top of the 240-step scale stays below a full turn: 239 gives 358.5, then 359.
    f.hue = static_cast<int>(Int(h * 360.0 / 240 + 0.5));
    f.saturation = static_cast<int>(CLng(Int(s * 1000.0 / 239 + 0.5) / 10));
    f.lightness = static_cast<int>(CLng(Int(l * 1000.0 / 239 + 0.5) / 10));
    f.entry = Photo::HueEntry(f.hue);
    return f;
}

int HueDistance(int a, int b)
{
    // For 350 and 10, 520 % 360 is 160, and 160 - 180 gives 20. A negative remainder stays
    // negative in C++, hence the added turn.
    int d = (a - b + 180) % 360;
    if (d < 0)
        d += 360;
    return std::abs(d - 180);
}

std::optional<double> CuvetteValue(Channel channel, const std::array<int, 3>& s, int cuvetteLightness,
                                   double t1, double t2)
{
    if (s[2] == s[1] || cuvetteLightness == 0)
        return std::nullopt;
    if (channel == Channel::Hue) {
        const int d2 = HueDistance(s[2], s[1]);
        if (d2 == 0) // two hues a full turn apart are the same hue
            return std::nullopt;
        return t1 + (t2 - t1) * HueDistance(s[0], s[1]) / d2;
    }
    // The signed differences let a cuvette outside the two patches extrapolate: 80 against 20 and
    // 60, with values 0 and 10, gives 15.
    return t1 + (t2 - t1) * (s[0] - s[1]) / static_cast<double>(s[2] - s[1]);
}

} // namespace TestKit
