#pragma once

// Combining up to three luminaire types into one installation: the common power setting that makes
// the units deliver a required flux, and per type and in total the power, the flux, the illuminance
// at the surface, mid-depth and bottom, and the PAR at the surface. Every shown figure has three
// significant digits, and what follows from a shown figure is worked out from that figure as shown.
// No widgets here.

#include "LuminaireRecords.h"

#include <QString>
#include <array>
#include <vector>

namespace LumCombination {

// One luminaire of a row's type.
struct Unit {
    int power = 0; // W
    int flux = 0;  // lm
    int ppf = 0;   // µmol/s, 0 when unknown
};

// A shown or typed figure read back as a box reads it (TypedNumber): blanks ignored, empty = 0; "?" (a figure
// that could not be worked out) reads as not a number, so that nothing computed from it looks known.
double ShownNumber(const QString& text);

// The common setting for `requiredFlux` lm from units giving `totalFlux` lm at full power, in
// percent as shown ("77.8"); above 100 when the units cannot deliver it. Empty when there is no
// unit at all (total 0).
QString CommonSetting(double requiredFlux, double totalFlux);

struct RowTexts {
    QString power, flux, luxTop, luxMid, luxBot, par;
};
// A row of `count` units of `unit` at `percentText` (the setting as shown) over `surface` m² and
// `heightCm` of water.
RowTexts RowValues(const QString& percentText, double count, const Unit& unit, double surface,
                   double heightCm);
// The totals line: the sum of each column as shown; the PAR total is "???" when a row's is.
RowTexts Totals(const std::array<RowTexts, 3>& rows);

// The flux the combination must deliver, in lm, from what the catalogue asks for: its flux as
// shown, or with the PAR goal its photon flux (µmol/s) turned into lm at the goal colour
// temperature.
QString RequiredFluxText(const QString& shownGoal, bool parGoal, double goalCct);

// Flux and PPF of one unit at the colour temperature the catalogue works with. With the goal
// colour temperature, a luminaire whose colour cannot be moved keeps its own figures when its
// colour temperature is the goal; `movable` is false when it cannot reach another one.
struct UnitLight {
    double flux = 0, ppf = 0;
    bool movable = true;
};
UnitLight LightAtWorkingCct(const LuminaireRecord& r, bool goalCctChosen, float goalCct, float whiteLedCct);

// What "Combiner" hands over for the selected records, in list order: the message that stops it,
// or the one to three rows (name and unit figures, whole numbers with halves to even).
struct HandOff {
    QString refusal;
    std::vector<std::pair<QString, Unit>> rows;
};
HandOff CombineSelection(const std::vector<const LuminaireRecord*>& selected, bool goalCctChosen,
                         float goalCct, float whiteLedCct);

} // namespace LumCombination
