#pragma once

// The pattern of light sources of one ramp and the grid of ramp copies, in plan millimetres
// (x along the tank length to the right, y along its width downwards, origin at the plan's top-left
// corner; the pattern and the ramps are centred on the plan's centre). Angles in degrees.

#include <vector>

namespace Distribution {

// The light formulas use five decimals of π.
inline constexpr double Pi5 = 3.14159;

// One source of the ramp's pattern: colour 0 off, 1 white, 2 blue, 3 royal blue; the saved pair is
// what "Tout allumer" brings back.
struct SourceRecord {
    int X = 0;
    int Y = 0;
    short Colour = 0;
    short Angle = 0;
    short SavedColour = 0;
    short SavedAngle = 0;

    bool operator==(const SourceRecord&) const = default;
};

// Nearest whole number, halves to even; values beyond ±2·10⁹ are held there (a drawing never fails on
// a far-off coordinate).
long long Nearest(double v);
// A value for a 16-bit field: nearest, held within ±32767.
short NearestShort(double v);

// The window holds at most this many sources along a direction.
inline constexpr int MaxSourcesAlong = 100;
// The sources along a direction that a count box's number lays out: nearest, never more than the
// window holds. A count past it is refused only once the typing settles, while the pattern follows
// every key: read as typed, two counts of 99999 would reserve a thousand million sources.
int SourcesAlong(double count);

// Index of column i (1..n1), row j (1..n2): i + n1·(j − 1). Element 0 of a pattern holds no source.
inline int SourceIndex(int i, int j, int n1)
{
    return i + n1 * (j - 1);
}

// Positions of the pattern's sources around (cx, cy), dx and dy apart (mm), halves to even; a source
// whose angle is 0 takes `defaultAngle`. `src` must hold n1·n2 + 1 records.
void PlaceSources(std::vector<SourceRecord>& src, int n1, int n2, double cx, double cy, double dx, double dy,
                  int defaultAngle);

// Lit sources of all ramps (each lit source of the pattern counts kr1·kr2, rounded at each step) and
// the mean beam angle of the lit sources of one ramp (halves to even; the plain sum, 0, when none).
struct LitSummary {
    long long litCount = 0;
    long long meanAngle = 0;
};
LitSummary CountLit(const std::vector<SourceRecord>& src, int count, double kr1, double kr2);

// Shift in mm of ramp copy `index` (1..count) with ramp axes `spacingCm` apart, centred on the plan.
inline double RampShift(int index, double count, double spacingCm)
{
    return (index - 1 - (count - 1) / 2) * spacingCm * 10;
}

// The copies of the ramp along one direction and the lowest and highest of their shifts (mm). A ramp
// count typed far too large lays out 1000 copies, more than any picture shows. A shift grows or falls
// with the copy's place, so the first and the last copies hold the extremes: whatever is summed with the
// shifts is smallest, or largest, at one of them.
struct RampCopies {
    int copies = 0;
    double lowest = 0, highest = 0;
};
RampCopies CopiesOfRamp(double count, double spacingCm);

// Spot radius at the water surface of a source `height` above it with full beam angle `angleDeg`,
// in the unit of the height.
double SpotRadius(double height, double angleDeg);

} // namespace Distribution
