#pragma once

// The acceptable range of each logbook parameter, scaled to the tank's salinity, and the colour of
// a value against it. Parameters are numbered 1 to 13 (logrecord.h).

#include "logrecord.h"

#include <QString>
#include <array>

namespace Logbook {

// The goals as the goal boxes hold them (read with Val).
struct Goals {
    double salinity = 35;   // goal of parameter 3
    double tolerance = 1.5; // "±" of the salinity goal
    double goal11 = 0, goal12 = 5, goal13 = 0.05;
};

struct NormTable {
    std::array<double, kParams + 1> low{}, high{}, mid{};
};

// The norms at salinity s (g/kg). `latestNitrate` is the latest nitrate value at or before the
// shown record, MissingValue when there is none: it lowers the upper alkalinity bound.
NormTable SetNorms(float s, const Goals& goals, float latestNitrate);

// The colour (red + 256 green + 65536 blue) of the value written in `text` against parameter i's
// norm: green in the middle of the range, red one tolerance away; light grey for an empty text.
double NormColour(const NormTable& norms, const Goals& goals, int i, const QString& text);

// The salinity tolerance in percent of the goal, as a whole number (halves to even); kept within
// 0..32767 so that a goal of 0 or an absurd tolerance read from a file can never fail a colour.
int SalinityTolerancePercent(const Goals& goals);

// The rules the goal boxes hold at the end of an edit: a salinity goal above 0, and a tolerance no
// smaller than a hundredth of that goal (both false for a number that is none).
bool SalinityGoalHolds(double salinity);
bool ToleranceHolds(double tolerance, double salinity);

// The daily dose of the nitrate and phosphate reducer (ml per 100 l) from the latest nitrate and
// phosphate values (MissingValue when none), as the dose box shows it.
QString DoseHint(float nitrate, float phosphate);

} // namespace Logbook
