#pragma once

// An overflow box: the water comes over a comb (a slotted wall) and leaves through holes into the
// drain pipe. Heads by the weir and orifice laws, the water the heads hold in the tank and in the
// box, the speed through the comb against the limit surface tension sets, and the water level in
// a row of vertical holes in a wall. Flow in l/h, tank and box in cm, holes and heads in mm.

#include <QString>
#include <optional>
#include <vector>

namespace Overflow {

struct Inputs {
    double Lt = 0, Wt = 0, Ht = 0; // tank length, width, height (cm)
    double Q = 0;                  // flow (l/h)
    double Lb = 0, Wb = 0;         // overflow box length and width (cm)
    double S = 0, P = 0;           // comb length (cm) and free passage (%)
    double n = 0, D = 0;           // drain holes and the diameter of one (mm)
    double nv = 0, Dv = 0;         // vertical holes and their diameter (mm)
};

// Which field a refusal sends the user back to.
enum class Field { None, KLo, KLa, Khe, KQ, SurvLo, SurvLa, KS, KP, KD, Dia, KDv };

struct Refusal {
    QString text;
    Field focus = Field::None;
};

// The first refusal of the inputs, before any head is computed.
std::optional<Refusal> InputRefusal(const Inputs& in);

// The discharge coefficient of a sharp-edged hole drilled in the box's bottom (hydraulics handbooks
// give 0.61; a short bulkhead tube passes more, about 0.8, so 0.61 errs on the high water side).
constexpr double kDrilledHole = 0.61;

struct Heads {
    double h1min = 0, h1max = 0; // over the comb
    double hw = 0, ho = 0;       // weir head over one hole's rim, orifice head through the holes
    double h2() const { return hw > ho ? hw : ho; }
};
Heads ComputeHeads(const Inputs& in);
constexpr double kLargestOrificeHead = 3000;
// The refusal of an orifice head (with the hole's discharge coefficient) above 3000 mm.
Refusal OrificeRefusal();

struct Speed {
    double v = 0, limit = 0, ratio = 0; // m/s, m/s, speed over limit
};
Speed CombSpeed(const Inputs& in, const Heads& h);
// The comb length (cm) at which the free passage carries 5.9 l/h per mm.
double AdvisedCombLength(const Inputs& in);
QString SpeedWarning(const Inputs& in);

// A whole number as the result boxes show it: nearest, halves to even, Str form; "?" for a value
// that is not a number or lies beyond −32768 to 32767.
QString WholeText(double value);
std::optional<int> Whole(double value);

// ---- vertical holes ----

struct VerticalLevel {
    double h = 0;      // water over the bottom of the holes (m)
    bool full = false; // the holes run full
};
// dv in metres; the caller keeps dv at or above 0.001 and nv at or above 1.
VerticalLevel VerticalHoleLevel(double dv, double nv, double Q);
constexpr double kLargestVerticalHole = 1000; // mm: the level search takes a step per 0.1 mm

// The water's chords, from the bottom of the hole up to min(dv, h): y over the bottom and the
// chord's length, in metres.
struct Chord {
    double y, c;
};
std::vector<Chord> WaterChords(double dv, double h);

} // namespace Overflow
