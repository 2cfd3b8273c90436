#pragma once

// The illuminance and PAR labels of a tank section: just below the surface, over the lit area when it
// is smaller than the tank, at the bottom and at mid-depth, from the luminaire's flux and photon flux,
// the ramp counts and the plan's lit area; and the share of the flux lost outside the tank.

#include <QString>
#include <optional>
#include <vector>

namespace Distribution {

struct LabelInputs {
    QString lumFlux, lumPpf, powerLight; // as handed over: numbers as text, "power/light"
    double kr1 = 0, kr2 = 0;
    double litAreaShown = 0;          // the number in the lit-area box
    double litArea = 0, tankArea = 0; // m²
    double lostFraction = 0;
    double waterCm = 0; // the water height typed, cm
};

struct SectionLabelTexts {
    bool known = false;                       // false: one "Eclairement et PAR inconnus" instead of the four
    QString surface, litArea, bottom, middle; // litArea empty when the lit area is not smaller
    QString lost;                             // empty when nothing is lost
};

SectionLabelTexts SectionLabels(const LabelInputs& in);

// Which of the distances written between ramp axes are shown: `count` gaps of `gap` pixels side by
// side, each distance `text` pixels wide centred in its gap. Each one is shown when it stands at
// least `space` pixels clear of the last one shown, so that neighbours never run together.
std::vector<bool> ShownGapFigures(int count, double gap, double text, double space);

} // namespace Distribution
