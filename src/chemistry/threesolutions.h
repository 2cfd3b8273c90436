#pragma once

// The three-solution method without its window: the daily millilitres of each solution from its
// test dose (so many ml raise so many litres by so much), the consumption and the water volume, and
// back from a dose to the consumption; home-made solutions turned into that test dose from the
// weighed salts, with the pH of the alkalinity solution. The molar masses are the dosing tool's.
// Texts are shown with three significant digits; "?" stands for a figure out of reach.

#include "dosing.h"

#include <QString>
#include <optional>

namespace ThreeSolutions {

// Format3Sig of a finite value, "?" otherwise.
QString Sig3(double value);

// Daily ml: VolSol × Conso / Delta × VolTot / Vol; nothing when Delta or Vol is 0.
std::optional<double> DailyDose(double volSol, double conso, double delta, double volTot, double vol);
// The consumption a typed dose stands for; nothing when a divisor (test dose, total volume) or the
// dose or the test water is 0.
std::optional<double> ConsumptionForDose(double ajout, double volSol, double delta, double volTot,
                                         double vol);

// °KH ↔ ppm CaCO3 (17.848 apart), as the window shows them.
QString PpmText(double kh);
QString KHText(double ppm);

// Grams of salt per recipe row.
struct AlkalinitySalts {
    double na2co3 = 0, na2co3_2h2o = 0, nahco3 = 0, naoh = 0;
};
// ml of solution that raise 100 litres by 1 unit (1 °KH, 1 ppm Ca, 1 ppm Mg); nothing without salt.
std::optional<double> CalciumTestVolume(double cacl2, double cacl2_2h2o, double waterMl);
std::optional<double> MagnesiumTestVolume(double mgcl2_6h2o, double mgso4_7h2o, double waterMl);
std::optional<double> AlkalinityTestVolume(const AlkalinitySalts& s, double waterMl);
// The alkalinity solution's pH text: "8.31" for bicarbonate alone, "?" without water or salt, for
// hydroxide mixed with a carbonate salt, and for quantities that give no pH (negative ones).
QString AlkalinitySolutionPH(const AlkalinitySalts& s, double waterMl);

// "Solubilité : 300g/l" on a salt's grams box.
QString SolubilityTip(Dosing::Product p);

} // namespace ThreeSolutions
