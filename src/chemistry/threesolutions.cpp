/*
 * Works out daily doses and consumptions by plain proportion, and derives test doses and a pH from
 * weighed salts. The dose functions return an empty optional where a zero would be divided by, and
 * the text functions show "?" instead. Nothing is kept between calls, so the functions can be
 * called in any order.
 */
#include "threesolutions.h"

#include "shell/core/Numeric.h"

#include <cmath>

using namespace Dosing;

namespace ThreeSolutions {

QString Sig3(double value)
{
    return std::isfinite(value) ? Format3Sig(value) : QStringLiteral("?");
}

std::optional<double> DailyDose(double volSol, double conso, double delta, double volTot, double vol)
{
    if (delta == 0 || vol == 0)
        return std::nullopt;
    return volSol * conso / delta * volTot / vol;
}

std::optional<double> ConsumptionForDose(double ajout, double volSol, double delta, double volTot, double vol)
{
    if (ajout == 0 || vol == 0 || volSol == 0 || volTot == 0)
        return std::nullopt;
    return ajout / volSol * delta / volTot * vol;
}

QString PpmText(double kh)
{
    return Sig3(kh * kPpmPerDKH);
}

QString KHText(double ppm)
{
    return Sig3(ppm / kPpmPerDKH);
}

namespace {

std::optional<double> PerTenthGram(double element, double waterMl)
{
    if (!(element > 0))
        return std::nullopt;
    // Raising 100 litres by 1 ppm takes 0.1 g of the element, so 5 g in 1000 ml gives 1000 / 5 /
    // 10 = 20 ml.
    return waterMl / element / 10;
}

} // namespace

std::optional<double> CalciumTestVolume(double cacl2, double cacl2_2h2o, double waterMl)
{
    return PerTenthGram(cacl2_2h2o * kCa / kCaCl2_2H2O + cacl2 * kCa / kCaCl2, waterMl);
}

std::optional<double> MagnesiumTestVolume(double mgcl2_6h2o, double mgso4_7h2o, double waterMl)
{
    return PerTenthGram(mgcl2_6h2o * kMg / kMgCl2_6H2O + mgso4_7h2o * kMg / kMgSO4_7H2O, waterMl);
}

std::optional<double> AlkalinityTestVolume(const AlkalinitySalts& s, double waterMl)
{
    // A mole of carbonate counts as one of CaCO3; bicarbonate and hydroxide take up half as much
    // acid and count for half.
    const double e =
        (s.na2co3 / kNa2CO3 + s.na2co3_2h2o / kNa2CO3_2H2O + s.nahco3 / kNaHCO3 / 2 + s.naoh / kNaOH / 2) *
        kCaCO3;
    if (!(e > 0))
        return std::nullopt;
    return waterMl / e / 10 * kPpmPerDKH;
}

QString AlkalinitySolutionPH(const AlkalinitySalts& s, double waterMl)
{
    const QString unknown = QStringLiteral("?");
    if (waterMl == 0)
        return unknown;
    const double cOH = s.naoh / kNaOH / (waterMl / 1000);
    const double cHCO3 = s.nahco3 / kNaHCO3 / waterMl * 1000;
    const double cCO3 = (s.na2co3 / kNa2CO3 + s.na2co3_2h2o / kNa2CO3_2H2O) / waterMl * 1000;
    if (cOH + cHCO3 + cCO3 == 0 || (cOH > 0 && cHCO3 + cCO3 > 0))
        return unknown;
    if (cOH > 0)
        return Sig3(Min(14.0, 14 + std::log10(cOH)));
    // Also catches a solution without carbonate before its logarithm is taken; the next test
    // catches one without bicarbonate before the last line divides by it.
    if (cCO3 < std::pow(10.0, -1.97) * cHCO3)
        return QStringLiteral("8.31");
    if (cHCO3 < std::pow(10.0, -1.84) * std::sqrt(cCO3))
        return Sig3(14 + 0.5 * std::log10(cCO3 * std::pow(10.0, -(14 - kPK2))));
    return Sig3(kPK2 + std::log10(cCO3 / cHCO3));
}

QString SolubilityTip(Product p)
{
    return QStringLiteral("Solubilité :") + Str(Int(Solubility(p) * 1000 + 0.5)) + QStringLiteral("g/l");
}

} // namespace ThreeSolutions
