#pragma once

// The plan of the light-distribution window as a list of things to paint, and the figures under it:
// the tank (glass, water, belts, struts, overflow box), the light spot of every lit source of every
// ramp copy at the water surface, the sources with their beam angles, the extent of the lit sources,
// the lit area, the coverage and the share of the flux that falls outside the tank.
// Plan millimetres (x along the length, y along the width, downwards); spot boxes in plan pixels.

#include "sourcegrid.h"

#include <QRgb>
#include <QString>
#include <limits>
#include <vector>

namespace Distribution {

// Colours of the plan.
inline constexpr QRgb PlanBackground = 0xFF202020;
inline constexpr QRgb GlassColour = 0xFF00FF00;
inline constexpr QRgb WaterColour = 0xFF44203C; // 68, 32, 60
inline constexpr QRgb BeltColour = 0xFF00C800;
inline constexpr QRgb ContourColour = 0xFFFFFF00;

// Red, green, blue of source colour 0 (off: black), 1 white, 2 blue, 3 royal blue.
QRgb SourceColour(int colourClass);

struct PlanBox {
    double x1, y1, x2, y2;
    QRgb colour;
    bool filled;
};

struct PlanInputs {
    double L = 0, W = 0;                       // tank length and width, mm
    double glass = 0;                          // mm
    double belt1 = 0, belt2 = 0;               // cm
    double strutN = 0, strutW = 0, strutD = 0; // count, cm, cm
    int survPos = 0;
    double surv1 = 0, surv2 = 0;                 // cm
    double kr1 = 1, kr2 = 1, kdr1 = 0, kdr2 = 0; // ramps and axis distances (cm)
    double Y = 0;                                // source height above the water, mm
    double ka1 = 0, ka2 = 0;                     // beam angles of distributed sources
    double kw1 = 0, kw2 = 0;                     // extent of a distributed source, cm
    bool pivot = false;
    int split = 0, n1 = 0, n2 = 0;
    const std::vector<SourceRecord>* src = nullptr;
    double cx = 0, cy = 0;         // plan centre, mm
    double scaleX = 1, scaleY = 1; // pixels per mm
    // The picture the plan is drawn on (mm from its top-left corner) and half the size of a source's
    // mark on it (mm): a copy of the ramp wholly outside the picture is not laid out. Without a picture
    // (the width or height infinite), every copy is.
    double viewWidth = std::numeric_limits<double>::infinity();
    double viewHeight = std::numeric_limits<double>::infinity();
    double markHalfWidth = 0, markHalfHeight = 0;
    // The most items (spots, marks and bars together) the copies laid out may hold; 0 for no limit.
    long long most = 0;
    // Point sources whose ramp holds at least this many spots and marks: the ramp's items alone are
    // laid out, at its own place, to be drawn once and laid over the picture at the place of every copy
    // (and again, for ramps on one another). 0: every copy's own items, always.
    long long shareFrom = 0;
};

// One light spot: pixel box, colour class, shape (round for a point source, rounded bar for a
// distributed one), the ramp copy it belongs to and whether it moves the progress bar.
struct PlanSpot {
    long long x1, y1, x2, y2;
    int colour;
    bool circle;
    int copy;
    int source; // index k in the pattern
};

// One source drawn over the spots.
struct PlanMarker {
    double x, y; // centre, mm
    int colour;  // class, 0 off
    int angle;
    double radius; // spot radius at the water surface, mm
    int copy;
};

// One distributed source drawn as a 16 mm bar.
struct PlanBar {
    long long x1, y1, x2, y2; // mm
    int colour;
    int copy;
};

// A copy laid out: its index (as the items give it) and its shift from the ramp's own place, mm.
struct PlanPlace {
    int copy;
    double u, v;
};

// The spots, marks and bars of the copies that can show, copy by copy. Ramps with no distance between
// them along a direction lie on one another and draw the same things again: each copy listed then
// stands for `copyRepeats` copies drawn in a row, and the whole list for `listRepeats` passes. Where the
// copies that can show would hold more items than `most`, copies spread evenly over them are laid out.
// The extent of the lit sources and the largest spot radius are those of every ramp copy.
struct PlanDrawing {
    std::vector<PlanBox> tank;
    std::vector<PlanSpot> spots;     // in drawing order
    std::vector<PlanMarker> markers; // point sources
    std::vector<PlanBar> bars;       // distributed sources
    std::vector<PlanPlace> places;   // the copies laid out, in drawing order
    // The items are the ramp's own, unshifted (listed as copy places[0]), and stand for every place.
    bool shared = false;
    long long copyRepeats = 1, listRepeats = 1;
    double spotXmin = 0, spotXmax = 0, spotYmin = 0, spotYmax = 0, rmax = 0;
};

// The tank layer alone (also what the plan shows under the spots).
std::vector<PlanBox> TankPlan(const PlanInputs& in);
// Everything of the plan. Sources whose beam angle is 0 or less give no spot.
PlanDrawing LayOutPlan(const PlanInputs& in);

// The figures under the plan, from the extent of the lit sources and the largest spot radius.
struct Coverage {
    double litArea = 0;      // m²: the rectangle the spots cover, corners rounded by Rmax
    double tankArea = 0;     // m²
    double lostFraction = 0; // share of the flux outside the tank
    double ratio = 0;        // lit area / tank area
    bool inBand = false;     // 0.75 ≤ ratio ≤ 1.25
};
Coverage ComputeCoverage(double dx, double dy, double rmax, double L, double W);

} // namespace Distribution

namespace Distribution {
// The checks "Dessiner" makes before it draws, in order; the first that fails gives its message,
// all pass with an empty text. Values as read from the boxes (cm, refractive index).
QString DrawingRefusal(double kl1, double kl2, double kh, double kv, double ks, double ke, double ki);
} // namespace Distribution
