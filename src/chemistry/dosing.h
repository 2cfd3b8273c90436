#pragma once

// Dosing with named salts, without the window: the grams of each salt that close the gap between
// the measured and the desired calcium, magnesium and alkalinity, the plan that spreads a saturated
// solution of each salt over days, and the salinity after dosing. The window writes these texts as
// they come back; where a figure is computed from another shown figure, it is computed from the
// shown text, as the keeper would do by hand.

#include <QString>
#include <array>
#include <optional>

namespace Dosing {

// Molar masses as the tool has always used them (g/mol).
constexpr double kCa = 40.1;
constexpr double kCaCO3 = 100.1;
constexpr double kCaCl2 = 111.1;
constexpr double kCaCl2_2H2O = 147.1;
constexpr double kMg = 24.3;
constexpr double kMgCl2 = 95.3;
constexpr double kMgCl2_6H2O = 203.3;
constexpr double kMgSO4 = 120.4;
constexpr double kMgSO4_7H2O = 246.4;
constexpr double kNa2CO3 = 106;
constexpr double kNa2CO3_2H2O = 142;
constexpr double kNaHCO3 = 84;
constexpr double kNaOH = 40;
constexpr double kPpmPerDKH = 17.848;
constexpr double kMgCO3Equivalent = 50000; // mg CaCO3 per equivalent of alkalinity
constexpr double kPK2 = 10.32;
constexpr double kMgPerCa = 3.12;
// One gram of the ready-made magnesium mix.
constexpr double kMixMgCl2 = 0.8886;
constexpr double kMixMgSO4 = 0.1115;
constexpr double kMixMg = 0.1172;
// Natural seawater of salinity 35.
constexpr double kSeaCa = 413;
constexpr double kSeaAlkalinity = 160.632;
constexpr double kSeaSalinity = 35;

// "Manque 20 ppm": the desired minus the measured value, sign kept.
QString ShortfallTip(double desired, double measured);

// Grams of an element to add (never negative).
double ElementGrams(double measured, double desired, double litres);

struct CalciumSalts {
    QString cacl2, cacl2_2h2o;
};
CalciumSalts CalciumSaltTexts(double calciumGrams);

// The desired magnesium that matches a desired calcium, when the shown one is below it.
std::optional<QString> RaisedMagnesium(double desiredCa, double desiredMg);

struct MagnesiumSalts {
    QString mgcl2_6h2o, mgso4_7h2o;
};
MagnesiumSalts MagnesiumSaltTexts(double magnesiumGrams, bool withSulfate);

struct CarbonateSalts {
    QString na2co3, na2co3_2h2o, nahco3, naoh;
};
// dA: alkalinity to add in ppm CaCO3 (never negative); with bicarbonate, the carbonate and
// hydrogen-carbonate shares that give pH.
CarbonateSalts CarbonateSaltTexts(double alkalinityPpm, double litres, bool withBicarbonate, double pH);

QString PpmCaCO3TextFromKH(double kh);
QString KHTextFromPpmCaCO3(double ppm);

// The products of the plan, in the order the groups and their rows are worked out.
enum Product { CaCl2, CaCl2_2H2O, NaHCO3, Na2CO3, Na2CO3_2H2O, NaOH, MgCl2_6H2O, MgSO4_7H2O, ProductCount };

// Grams per millilitre of saturated solution.
double Solubility(Product p);
// "Solubilité : 745g/l" on the grams box (none for sodium hydroxide).
QString SolubilityTip(Product p);
// "Correction maximum : 10 ppm par jour." and its kin on the measured boxes.
QString MaxCorrectionTip(double cap, const QString& unit);

enum Group { Calcium, Alkalinity, Magnesium };
Group GroupOf(Product p);
double DailyCap(Group g); // 10 ppm Ca, 1 dKH, 30 ppm Mg

// Days of dosing for a gap: the gap over the daily cap, rounded up; zero or negative when there is
// nothing to add.
double Days(double gap, double cap);

struct PlanRow {
    QString solution; // ml of saturated solution, a whole number of daily steps
    QString perDay;   // ml per day
    QString tip;      // "Pendant 4 jours."
};
// Empty texts when there is nothing to dose.
PlanRow PlanFor(const QString& gramsText, double solubility, double days);

// Anhydrous salt added, in grams: calcium chloride, sodium carbonate and hydrogen carbonate, and
// the anhydrous part of the two magnesium salts. The alternatives (hydrates, hydroxide) are choices
// of the same dose and are not counted.
double AddedSalt(const QString& mgcl2_6h2o, const QString& mgso4_7h2o, const QString& na2co3,
                 const QString& nahco3, const QString& cacl2);

// Salinity after dosing (ppt taken as g/l), one decimal.
QString SalinityAfterText(double salinityBefore, double addedSalt, double litres);
// Specific gravity at 25 °C, four decimals; nothing for a negative salinity, which has no density.
std::optional<QString> GravityAt25Text(double salinity);

// Natural seawater levels for a salinity.
struct SeaLevels {
    QString ca, mg, ppmCaCO3, kh;
};
SeaLevels NaturalLevels(double salinity);

// Salinity of a specific gravity at 25 °C (0.1 steps); nothing when it lies beyond reach.
std::optional<double> SalinityForGravityAt25(double sg);
QString SalinityText(double s);

} // namespace Dosing
