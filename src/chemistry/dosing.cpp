#include "dosing.h"

#include "camgkh_diagram.h"
#include "shell/core/Numeric.h"
#include "shell/formulas/SeawaterDensity.h"

#include <cmath>

namespace Dosing {

namespace {
QString F3(double v)
{
    return Format3Sig(v);
}
double Pow10(double e)
{
    return std::pow(10.0, e);
}
} // namespace

QString ShortfallTip(double desired, double measured)
{
    return QStringLiteral("Manque") + Str(desired - measured) + QStringLiteral(" ppm");
}

double ElementGrams(double measured, double desired, double litres)
{
    return Max(0.0, (desired - measured) * litres / 1000);
}

CalciumSalts CalciumSaltTexts(double calciumGrams)
{
    return {F3(calciumGrams / (kCa / kCaCl2)), F3(calciumGrams / (kCa / kCaCl2_2H2O))};
}

std::optional<QString> RaisedMagnesium(double desiredCa, double desiredMg)
{
    if (desiredCa * kMgPerCa > desiredMg)
        return F3(desiredCa * kMgPerCa);
    return std::nullopt;
}

MagnesiumSalts MagnesiumSaltTexts(double magnesiumGrams, bool withSulfate)
{
    if (withSulfate)
        return {F3(magnesiumGrams / kMixMg * kMixMgCl2), F3(magnesiumGrams / kMixMg * kMixMgSO4)};
    return {F3(magnesiumGrams / kMg * kMgCl2_6H2O), QStringLiteral("0")};
}

CarbonateSalts CarbonateSaltTexts(double alkalinityPpm, double litres, bool withBicarbonate, double pH)
{
    const double dA = alkalinityPpm;
    CarbonateSalts s;
    if (withBicarbonate) {
        // r: hydrogen carbonate per carbonate ion at that pH; a carbonate ion carries two equivalents.
        const double r = 1 / Pow10(pH - kPK2);
        s.na2co3 = F3(dA * litres * kNa2CO3 / kMgCO3Equivalent / (r + 2));
        s.nahco3 = F3(dA * litres * kNaHCO3 / kMgCO3Equivalent / (r + 2) / Pow10(pH - kPK2));
    } else {
        s.na2co3 = F3(dA * litres / kCaCO3 * kNa2CO3 / 1000);
        s.nahco3 = QStringLiteral("0");
    }
    // The hydrate follows the shown anhydrous figure, so both rows always agree on screen.
    s.na2co3_2h2o = F3(Val(s.na2co3) * kNa2CO3_2H2O / kNa2CO3);
    s.naoh = F3(dA * litres / kCaCO3 * 2 * kNaOH / 1000);
    return s;
}

QString PpmCaCO3TextFromKH(double kh)
{
    return FormatLike(kh * kPpmPerDKH, 1);
}
QString KHTextFromPpmCaCO3(double ppm)
{
    return F3(ppm / kPpmPerDKH);
}

double Solubility(Product p)
{
    // Hydrates: the anhydrous salt's solubility scaled by the ratio of the molar masses.
    static constexpr std::array<double, ProductCount> grams = {
        0.745,               // CaCl2
        0.9864041404140415,  // 0.745 x 147.1 / 111.1
        0.087,               // NaHCO3
        0.3,                 // Na2CO3
        0.40188679245283015, // 0.3 x 142 / 106
        1.09,                // NaOH
        1.1562287513116476,  // 0.542 x 203.3 / 95.3
        0.521860465116279,   // 0.255 x 246.4 / 120.4
    };
    return grams[p];
}

QString SolubilityTip(Product p)
{
    if (p == NaOH)
        return {};
    return QStringLiteral("Solubilité :") + Str(Int(Solubility(p) * 1000 + 0.5)) + QStringLiteral("g/l");
}

QString MaxCorrectionTip(double cap, const QString& unit)
{
    return QStringLiteral("Correction maximum :") + Str(cap) + u' ' + unit + QStringLiteral(" par jour.");
}

Group GroupOf(Product p)
{
    switch (p) {
    case CaCl2:
    case CaCl2_2H2O: return Calcium;
    case MgCl2_6H2O:
    case MgSO4_7H2O: return Magnesium;
    default: return Alkalinity;
    }
}

double DailyCap(Group g)
{
    switch (g) {
    case Calcium: return 10;
    case Alkalinity: return 1;
    case Magnesium: return 30;
    }
    return 1;
}

double Days(double gap, double cap)
{
    return -Int(-gap / cap);
}

PlanRow PlanFor(const QString& gramsText, double solubility, double days)
{
    const double u = Val(gramsText) / solubility;
    if (!(u > 0 && days > 0))
        return {};
    // The daily share is rounded up to a step that grows with the volume, so that it can be
    // measured with an ordinary syringe or jug.
    const double step = Max(10.0, 0.5 * Pow10(Int(Log10(u))));
    PlanRow row;
    row.solution = F3(-Int(-u / days / step) * step * days);
    row.perDay = F3(Val(row.solution) / days);
    row.tip = QStringLiteral("Pendant") + Str(days) +
              (days > 1 ? QStringLiteral(" jours.") : QStringLiteral(" jour."));
    return row;
}

double AddedSalt(const QString& mgcl2_6h2o, const QString& mgso4_7h2o, const QString& na2co3,
                 const QString& nahco3, const QString& cacl2)
{
    return Val(mgcl2_6h2o) / kMgCl2_6H2O * kMgCl2 + Val(mgso4_7h2o) / kMgSO4_7H2O * kMgSO4 + Val(na2co3) +
           Val(nahco3) + Val(cacl2);
}

QString SalinityAfterText(double salinityBefore, double addedSalt, double litres)
{
    // The volume box never holds less than a litre; a smaller figure here means the box has not been
    // checked yet, and a litre is what it will be corrected to.
    const double v = litres < 1 ? 1 : litres;
    return Str(Int((salinityBefore + addedSalt / v) * 10 + 0.5) / 10);
}

std::optional<QString> GravityAt25Text(double salinity)
{
    if (salinity < 0)
        return std::nullopt;
    return Str(Int(SeawaterDensity(float(salinity), 25) / PureWaterDensity(25) * 10000 + 0.5) / 10000);
}

SeaLevels NaturalLevels(double salinity)
{
    SeaLevels l;
    l.ca = F3(salinity * kSeaCa / kSeaSalinity);
    l.mg = F3(salinity * kSeaCa / kSeaSalinity * kMgPerCa);
    l.ppmCaCO3 = F3(salinity * kSeaAlkalinity / kSeaSalinity);
    l.kh = F3(Val(l.ppmCaCO3) / kPpmPerDKH);
    return l;
}

std::optional<double> SalinityForGravityAt25(double sg)
{
    return CaMgKHDiagram::SalinityForGravity(sg, 25);
}

QString SalinityText(double s)
{
    return Str(Int(s * 10 + 0.5) / 10);
}

} // namespace Dosing
