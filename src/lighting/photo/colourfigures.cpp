#include "colourfigures.h"

#include "huenames.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"

#include <algorithm>
#include <cmath>

namespace Photo {

namespace {
// Below this the primaries' products of a component come near the subnormal doubles.
constexpr double kSmallestKeptScale = 1e-290;
} // namespace

QPointF ChartPoint(double x, double y)
{
    return QPointF(41 + 519 * x, 486 - 520 * y);
}

std::array<QPointF, 3> TriangleCorners()
{
    std::array<QPointF, 3> corners;
    const double unit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        double x, y, z;
        RgbToChromaticity(unit[k][0], unit[k][1], unit[k][2], x, y, z);
        corners[k] = ChartPoint(x, y);
    }
    return corners;
}

ColourFigures ComputeColourFigures(double r, double g, double b)
{
    ColourFigures f;
    const int ri = static_cast<int>(CLng(r)), gi = static_cast<int>(CLng(g)), bi = static_cast<int>(CLng(b));
    if (r == 0 && g == 0 && b == 0)
        return f;
    f.chromaticity = true;
    // The chromaticity is a matter of proportions. Components so small that the primaries' products
    // fall below the doubles' normal range (5e-324 and its like) lose their digits, down to three sums
    // of 0 that look like no light at all: such a colour is taken in proportion to its largest
    // component, and reads as the same colour typed larger.
    const double largest = std::max({r, g, b});
    const double scale = largest < kSmallestKeptScale ? largest : 1.0;
    RgbToChromaticity(r / scale, g / scale, b / scale, f.x, f.y, f.z);
    const double sum = f.x + f.y + f.z;
    f.xc = f.x / sum;
    f.yc = f.y / sum;
    f.point = ChartPoint(f.xc, f.yc);
    const double t = CctFromXy(f.xc, f.yc);
    if (t > 0 && t < 100000000) {
        f.cctFound = true;
        f.cct = t;
        const double t2 = CctFromXy(f.xc + 0.002, f.yc + 0.002);
        f.precision = std::fabs(t2 - t) / t;
    }
    RgbToHsl240(ri, gi, bi, f.h, f.s, f.l);
    f.hue = f.h * 360.0 / 240.0;
    f.dominant = f.s >= 10;
    f.entry = HueEntry(f.hue);
    return f;
}

} // namespace Photo
