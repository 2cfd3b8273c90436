#pragma once

// The return pipe of the pump: up to three sections, each with its length, diameter and fittings,
// brought to one pipe at a single reference diameter, and the empirical head loss of that pipe.
// Lengths in cm, diameters in mm (outer unless the section is marked inner), flows in l/h.

#include <QString>
#include <array>

namespace Pumps {

// Inner diameter + this = outer diameter, in mm.
constexpr double kInnerAllowance = 3.6;
// Cm of equivalent pipe per mm of diameter, per fitting.
constexpr double kElbow90 = 3.2, kElbow45 = 1.65, kWide90 = 2.16, kWide45 = 1.12;
// The largest reference diameter the head-loss formula is fitted for.
constexpr double kLargestDiameter = 100;

struct PipeSection {
    double length = 0;                         // cm
    double diameter = 0;                       // mm as typed; 0 = no section
    bool inner = false;                        // the diameter is an inner diameter
    double c90 = 0, c45 = 0, l90 = 0, l45 = 0; // fitting counts
};

struct Piping {
    double D = 0; // reference diameter, mm (three significant digits)
    double L = 0; // total equivalent length at D, cm (whole)
    // The loss in cm of the whole piping at the flow Q (> 0). Not a number for Q <= 0.
    double HeadLoss(double Q) const;
};

enum class PipingState { Accepted, TooWide, BadSection };

struct PipingResult {
    PipingState state = PipingState::Accepted;
    int badSection = 0;                        // 1 to 3 for BadSection
    QString referenceText;                     // the reference diameter as written (three significant digits)
    Piping piping;                             // D read back from referenceText; L = whole part of the total
    std::array<double, 4> equivalent{};        // 1..3: whole part of each section's equivalent length
    double length = 0;                         // whole part of the pipe length at the reference diameter
    double c90 = 0, c45 = 0, l90 = 0, l45 = 0; // fitting totals
};

// Sections 1 to 3 ([0] unused). A typed diameter that the allowance leaves at 0 or below, or a number
// that is not finite, is a bad section, and so are totals that overflow; a reference diameter above
// 100 mm is refused.
PipingResult ComputePiping(const std::array<PipeSection, 4>& sections);

// The text a computed figure is written with: its Str form, "?" when it is not a finite number.
QString FigureText(double value);

} // namespace Pumps
