#pragma once

// The light-distribution question worked backwards: for a ramp model, a grid of N1 × N2 ramps, a
// power and a goal illuminance, the tank those ramps light, the distances between their axes and the
// height at which their lit zones together cover exactly that tank. Lengths in cm at the water
// surface unless said otherwise; model coordinates in mm. No widgets here.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace TankSize {

// One source of a model as this computation reads it. Colour below 1: the source is off.
struct TemplateSource {
    int X = 0;
    int Y = 0;
    int Colour = 0;
    int Angle = 0;
};

struct RampModel {
    int KN1 = 0;
    int KN2 = 0;
    std::vector<TemplateSource> Sources; // the model's source lines in order
    // Extent of the lit sources (mm) and the widest beam among them (degrees). A model without any
    // lit source keeps 0 everywhere: it lights nothing, so it gives no height and no tank.
    int SrcMinX = 0, SrcMaxX = 0, SrcMinY = 0, SrcMaxY = 0;
    int MaxAngle = 0;
    bool AnyLit = false;

    double SourceSpanX() const { return (SrcMaxX - SrcMinX) / 10.0; }
    double SourceSpanY() const { return (SrcMaxY - SrcMinY) / 10.0; }
    // The sources a drawing shows: the first KN1 × KN2 lines that are lit.
    int DrawnCount() const;
};

// Reads a light-layout model: the identity line is passed over, "KN" gives the two counts, and the
// lines after "Sources" are X, Y, colour and angle. A damaged or absurd value (beyond the 16-bit range
// the model format uses) ends the source list there; at most 10 000 sources are read.
RampModel ParseRampModel(const QString& wholeFile);
// The file at `path`; nullopt when it cannot be read.
std::optional<RampModel> ReadRampModel(const QString& path);

// The lens angles a luminaire exists with ("60/90/120"); empty when there is only one (no "/"). At
// most three: the third is everything after the second "/".
QStringList LensChoices(const QString& lensAngles);

// The illuminance above the water that leaves 14 000 lux at half the water height, to 100 lux; NaN
// when it is beyond any illuminance (a water height of kilometres).
double LuxForWaterHeight(double waterHeightCm);
// The water height, in whole cm, for which a goal illuminance leaves 14 000 lux at its middle
// (the attenuation constant differs slightly from the one above, as the hand-off always used).
// NaN for a goal of 0 or less.
double WaterHeightForLux(double goalLux);

struct Layout {
    int N1 = 1;          // ramps along the tank length, 1..10
    int N2 = 1;          // ramps along the width, 1..10
    double RampFlux = 0; // lm of one ramp
    double PowerPercent = 80;
    double GoalLux = 20000;
    bool Spin = false; // ramps turned a quarter turn
    double SpanX = 0;  // extent of one ramp's lit sources, cm
    double SpanY = 0;
    int MaxAngle = 0; // widest beam, degrees
};

// The flux of the whole layout at its power, rounded to a whole lumen (halves to even), and the area
// it lights at the goal illuminance in cm² (0 for a goal of 0). Nullopt when the power or the flux
// give no finite number (a power below -12.5 %, a flux beyond 2^31 lm).
struct LayoutFlux {
    double TotalFlux = 0;
    double GoalArea = 0;
};
std::optional<LayoutFlux> FluxOf(const Layout& layout);

struct Tank {
    double Spread = 0;    // widening of one lit zone beyond its sources, on each side
    double LitLength = 0; // one ramp's lit zone along the length (spans swapped when turned)
    double LitWidth = 0;
    double TankLength = 0; // 0 × 0 when no tank fits the area
    double TankWidth = 0;
    double Axis1 = 0; // distance between neighbouring ramp axes; 0 for a single ramp
    double Axis2 = 0;
    bool Overlap1 = false; // neighbouring ramps' sources would overlap along the length
    bool Overlap2 = false;

    bool operator==(const Tank&) const = default;
};
// The tank for a ramp height above the water. Two gap models: the same gap between ramps and to the
// walls, or, when that gives no positive gap and both counts are 2 or more, outer zones touching the
// walls. Nullopt when the inputs give no finite figure.
std::optional<Tank> TankFor(const Layout& layout, double goalArea, double rampHeight);

// The widening at which one ramp's lit zone is the N1·N2-th part of the goal area (0 when its sources
// alone already span more), and the ramp height that gives it, to 0.1 cm. No height for a model whose
// widest beam is below 1°, nor for an area that no zone can match.
double OptimumSpread(double spanX, double spanY, double goalArea, int n1, int n2);
std::optional<double> OptimumHeight(double spanX, double spanY, double goalArea, int n1, int n2,
                                    int maxAngle);

// Drawing geometry: centimetres per pixel so that the view shows at least 1.2 times the tank each way,
// and the offset of ramp `index` (1-based) of `count` from the grid's centre.
double ViewScale(double tankLength, double tankWidth, int widthPx, int heightPx);
double GridOffset(int index, int count, double distance);

} // namespace TankSize
