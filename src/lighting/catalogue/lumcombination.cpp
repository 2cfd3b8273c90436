/*
 * Prepares selected luminaires for a combined installation and computes the figures shown for it.
 * CombineSelection gets each record's light from LightAtWorkingCct and narrows it to whole
 * numbers, or returns a refusal. RowValues starts from the setting as displayed, and Totals adds
 * up the texts RowValues produced, so the rounded figures are the data passed between steps.
 * ShownNumber reads such texts back and turns a leading "?" into NaN, which then spreads through
 * the sums.
 */
#include "lumcombination.h"

#include "LuminaireSelection.h"
#include "shell/core/Numeric.h"
#include "shell/formulas/LightFormulas.h"

#include <cmath>
#include <limits>

namespace LumCombination {

double ShownNumber(const QString& text)
{
    // Trimmed because formatted figures can carry a leading blank.
    if (text.trimmed().startsWith(u'?'))
        return std::numeric_limits<double>::quiet_NaN();
    return TypedNumber(text);
}

QString CommonSetting(double requiredFlux, double totalFlux)
{
    // No units means no setting to show, and the division below would have a zero divisor.
    if (totalFlux == 0)
        return {};
    // Not limited: a setting above 100 tells the user the units fall short.
    return Format3Sig(100 * DimmerCurve(requiredFlux / totalFlux));
}

// Power follows the setting itself, while flux, illuminance and PAR follow the light the dimmer
// curve gives for it. `surface` divides and must not be zero.
RowTexts RowValues(const QString& percentText, double count, const Unit& unit, double surface,
                   double heightCm)
{
    const double p = ShownNumber(percentText) / 100;
    const double l = DimmerCurveInverse(p);
    RowTexts r;
    r.power = Format3Sig(p * count * unit.power);
    r.flux = Format3Sig(l * count * unit.flux);
    r.luxTop = Format3Sig(l * count * unit.flux / surface);
    // Mid-depth and bottom follow from the surface figure as shown.
    r.luxBot = Format3Sig(ShownNumber(r.luxTop) * WaterTransmission(heightCm));
    r.luxMid = Format3Sig(ShownNumber(r.luxTop) * WaterTransmission(heightCm / 2));
    r.par = count * unit.ppf < 0 ? QStringLiteral("???") : Format3Sig(l * count * unit.ppf / surface);
    return r;
}

RowTexts Totals(const std::array<RowTexts, 3>& rows)
{
    // Adds one column, chosen by member pointer, from its rounded texts and rounds the sum again:
    // 123, 45.6 and 7.89 add up to 176.49 and show as 176.
    auto sum = [&rows](QString RowTexts::*column) {
        double s = 0;
        for (const RowTexts& r : rows)
            s += ShownNumber(r.*column);
        return Format3Sig(s);
    };
    RowTexts t;
    t.power = sum(&RowTexts::power);
    t.flux = sum(&RowTexts::flux);
    t.luxTop = sum(&RowTexts::luxTop);
    t.luxMid = sum(&RowTexts::luxMid);
    t.luxBot = sum(&RowTexts::luxBot);
    // Looks for the exact text RowValues writes, so the two must change together.
    bool unknown = false;
    for (const RowTexts& r : rows)
        unknown = unknown || r.par == QStringLiteral("???");
    t.par = unknown ? QStringLiteral("???") : sum(&RowTexts::par);
    return t;
}

QString RequiredFluxText(const QString& shownGoal, bool parGoal, double goalCct)
{
    // A flux goal goes back untouched, keeping the digits the catalogue shows.
    if (!parGoal)
        return shownGoal;
    return Format3Sig(ShownNumber(shownGoal) * LuxPerPar(goalCct));
}

} // namespace LumCombination

namespace LumCombination {

// Without a goal colour the native figures hold. With one, a movable luminaire gives its goal
// figures, a fixed one already at the goal keeps its own, and a fixed one elsewhere gives zero.
UnitLight LightAtWorkingCct(const LuminaireRecord& r, bool goalCctChosen, float goalCct, float whiteLedCct)
{
    UnitLight u{r.NativeFlux, r.NativePpf, true};
    if (!goalCctChosen)
        return u;
    // The goal figures exist only for a luminaire the white + blue mix can move; another one at the
    // goal already gives its own light there.
    u.movable = r.Cct > whiteLedCct && r.CctStatus == 0;
    if (u.movable) {
        u.flux = r.GoalFlux;
        u.ppf = r.GoalPpf;
    } else if (goalCct != r.Cct) {
        u.flux = 0;
        u.ppf = 0;
    }
    return u;
}

namespace {
// The hand-off record keeps the power and the PPF as 16-bit and the flux as 32-bit whole numbers.
bool Whole(double v, double limit, int& out)
{
    // Tested before the cast, which is undefined for a value outside int. The negated comparison
    // also turns NaN away.
    if (!(std::fabs(v) <= limit))
        return false;
    out = int(CLng(v));
    return true;
}
} // namespace

// Returns either rows or a refusal, never both. The first luminaire that cannot be combined ends
// the loop with its name in the message.
HandOff CombineSelection(const std::vector<const LuminaireRecord*>& selected, bool goalCctChosen,
                         float goalCct, float whiteLedCct)
{
    HandOff h;
    int n = 0;
    for (const LuminaireRecord* r : selected) {
        const UnitLight light = LightAtWorkingCct(*r, goalCctChosen, goalCct, whiteLedCct);
        if (goalCctChosen && !light.movable && goalCct != r->Cct) {
            h.refusal = QStringLiteral("Il n'est pas possible de combiner la rampe ") + r->Name + u' ' +
                        QStringLiteral("à une CCT différente de la CCT native.");
            h.rows.clear();
            return h;
        }
        ++n;
        // Further records are still counted and checked for colour, so an unmovable fourth one
        // gives the colour message rather than the one about the number. Their size limits are not
        // tested, as they make no row.
        if (n > 3)
            continue;
        Unit u;
        if (!Whole(r->UnitPower, 32767, u.power) || !Whole(light.flux, 2147483647.0, u.flux) ||
            !Whole(light.ppf, 32767, u.ppf)) {
            h.refusal = QStringLiteral("Les caractéristiques de la rampe ") + r->Name +
                        QStringLiteral(" sont hors des limites de la combinaison.");
            h.rows.clear();
            return h;
        }
        h.rows.push_back({r->Name, u});
    }
    if (n == 0)
        h.refusal = QStringLiteral("Vous devez sélectionner au moins un luminaire.");
    else if (n > 3)
        h.refusal = QStringLiteral("Vous ne pouvez pas sélectionner plus de 3 luminaires");
    // With more than three selected, the first three rows are already stored and must go.
    if (!h.refusal.isEmpty())
        h.rows.clear();
    return h;
}

} // namespace LumCombination
