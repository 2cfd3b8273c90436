#pragma once

// The values the light-distribution window works out for the user, as plain functions on the numbers
// of its boxes (cm unless stated, angles in degrees): which sources a click on the plan hits, the grid
// of the automatic layout, the height and the beam angle that make the lit area equal the tank area
// inside the belts, and the distance between ramp axes.

#include "sourcegrid.h"

#include <array>
#include <optional>
#include <vector>

namespace Distribution {

// A click hits a source when it lies within half a spacing of it in both directions (mm); a direction
// of distributed sources, or one whose spacing is 0, always holds.
struct ClickTest {
    double halfX = 0, halfY = 0;
    bool anyX = false, anyY = false;
};
// The pattern sources hit at plan point (x, y) in any ramp copy, each listed once however many copies
// share it, in the order of the pattern.
std::vector<int> SourcesHit(const std::vector<SourceRecord>& src, int n1, int n2, double kr1, double kr2,
                            double kdr1, double kdr2, double x, double y, const ClickTest& test);

// The angle a right click gives a lit source: KA(0) → KA(1) → KA(2) → KA(0); any other angle KA(0).
short NextAngle(short angle, double ka0, double ka1, double ka2);

// The grid of N sources over the tank less a margin (glass + spot radius) along each wall.
struct GridFit {
    double margin = 0;                        // cm
    double usableLength = 0, usableWidth = 0; // cm, at least 1
    double kn1 = 1, kn2 = 1;                  // counts, before the boxes' own limit
};
GridFit FitGrid(double N, double kl1, double kl2, double kv, double ky, double ka0);
// The automatic layout over r1 × r2 ramps (by plan direction, 1 along the tank, 2 across): one even
// grid of about N sources over the tank less the margin, shared out among the ramps. Along each plan
// direction every ramp holds `perRamp` sources `spacing` apart and neighbouring ramp axes stand
// `perRamp` × `spacing` apart, so the sources of all the ramps keep one spacing and the outermost stay
// within the margin (spacings to a tenth of a cm, rounded down). One ramp gives the plain grid.
struct RampsGrid {
    std::array<double, 3> perRamp{0, 1, 1}, spacing{}, axes{}; // [1], [2]; cm
};
RampsGrid FitRampsGrid(double N, double r1, double r2, double kl1, double kl2, double kv, double ky,
                       double ka0);
// Spacing of `count` sources over `usable` cm, to a tenth of a cm (halves up).
double GridSpacing(double usable, double count);
// Whole-cm height at which the spot diameter equals the larger grid cell.
double FittedHeight(double kl1, double kl2, double kn1, double kn2, double ka0);
// Colour of source (i, j) in a dense automatic layout: white, blue, white, royal blue along a row,
// each row one step further.
int AutoColour(int i, int j);

// Distance between ramp axes along one direction: `usable` lengths inside the belts along it and
// across, ramp counts, the axis distance across, the ramp's extents along and across (already turned
// when the ramps are). `write` false when there is nothing to write: fewer than two ramps (spacing 0)
// or ramps that do not fit (spacing −1).
struct RampFit {
    double spacing = 0;
    bool write = false;
};
RampFit FitRamps(double usableAlong, double usableAcross, double countAlong, double countAcross,
                 double spacingAcross, double extentAlong, double extentAcross);

// The spot radius (mm) for which the lit area of sources spread over dx × dy mm equals `area` mm²:
// π·r² + 2(dx + dy)·r + (dx·dy − area) = 0. Nothing when no radius of 0 or more solves it.
std::optional<double> RadiusForArea(double dx, double dy, double area);

// The extent of the lit sources of every ramp copy (mm), and the largest spot radius at `heightMm`.
struct LitExtent {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, rmax = 0;
};
LitExtent ExtentOfLitSources(const std::vector<SourceRecord>& src, int n1, int n2, double kr1, double kr2,
                             double kdr1, double kdr2, bool pivot, double scaleWidth, double scaleHeight,
                             double kl1, double kl2, double heightMm);

// The full beam angle whose spot makes the lit area equal `area` at `heightMm` (the radius taken to
// the whole mm first). Nothing when no such angle exists.
std::optional<double> OptimalAngle(double dx, double dy, double area, double heightMm);

} // namespace Distribution
