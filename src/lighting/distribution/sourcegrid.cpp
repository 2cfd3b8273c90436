/*
 * Lays out the sources of a ramp and its copies, and sums up which ones are lit. Coordinates and
 * counts pass through Nearest, whose limits keep the later narrowing to int or short in range.
 */
#include "sourcegrid.h"

#include <algorithm>
#include <cmath>

namespace Distribution {

long long Nearest(double v)
{
    // NaN must be caught first: clamping would let it through to an undefined conversion.
    if (std::isnan(v))
        return 0;
    v = std::clamp(v, -2.0e9, 2.0e9);
    return static_cast<long long>(std::nearbyint(v));
}

short NearestShort(double v)
{
    return static_cast<short>(std::clamp<long long>(Nearest(v), -32767, 32767));
}

int SourcesAlong(double count)
{
    return std::min<int>(NearestShort(count), MaxSourcesAlong);
}

void PlaceSources(std::vector<SourceRecord>& src, int n1, int n2, double cx, double cy, double dx, double dy,
                  int defaultAngle)
{
    const std::size_t need = static_cast<std::size_t>(std::max(0, n1) * std::max(0, n2)) + 1;
    // The list grows but never shrinks, and colours stay with their index. When n1 changes, a
    // record can therefore land in another column or row.
    if (src.size() < need)
        src.resize(need);
    for (int j = 1; j <= n2; ++j)
        for (int i = 1; i <= n1; ++i) {
            SourceRecord& s = src[SourceIndex(i, j, n1)];
            // Four sources 100 apart around 500 stand at 350, 450, 550 and 650.
            s.X = static_cast<int>(Nearest(cx + (i - 1 - (n1 - 1) / 2.0) * dx));
            s.Y = static_cast<int>(Nearest(cy + (j - 1 - (n2 - 1) / 2.0) * dy));
            if (s.Angle == 0)
                s.Angle = NearestShort(defaultAngle);
        }
}

LitSummary CountLit(const std::vector<SourceRecord>& src, int count, double kr1, double kr2)
{
    LitSummary out;
    long long sum = 0;
    for (int k = 1; k <= count && k < static_cast<int>(src.size()); ++k)
        if (src[k].Colour != 0) {
            out.litCount = Nearest(out.litCount + kr1 * kr2);
            sum += src[k].Angle;
        }
    if (out.litCount > 0)
        out.meanAngle = Nearest(sum / (out.litCount / kr1 / kr2));
    else
        out.meanAngle = sum;
    return out;
}

RampCopies CopiesOfRamp(double count, double spacingCm)
{
    RampCopies out;
    // Limited while still a double, so a huge count cannot overflow the conversion.
    out.copies = static_cast<int>(std::min(count, 1000.0));
    if (out.copies >= 1) {
        const double first = RampShift(1, count, spacingCm), last = RampShift(out.copies, count, spacingCm);
        out.lowest = std::min(first, last);
        out.highest = std::max(first, last);
    }
    return out;
}

double SpotRadius(double height, double angleDeg)
{
    return height * std::tan(angleDeg * Pi5 / 360);
}

} // namespace Distribution
