// The LED ramp design window's goal checks and its three designs: flux, LED counts and totals.

#include "RODavovor.h"

#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/formulas/LightFormulas.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

using namespace Ramp;

namespace {

// Depends on Int rounding down for negative numbers too: 2.3 becomes -2.3, then -3, then 3. An Int
// that cut off the decimals would give 2.
double Ceiling(double x)
{
    return -Int(-x);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry and goal

void RODavovor::KL_Change(int)
{
    Calcul1();
}

void RODavovor::Lux_Change()
{
    Calcul1();
}

void RODavovor::Lens_Change()
{
    Guarded(QStringLiteral("Lens_Change"), [this] {
        const double v = V(Lens);
        // Both 1 and 179 are accepted. Replacing the text runs this handler again with 90, which
        // passes, so the nesting stops there.
        if (v < 1 || v > 179) {
            MsgBoxLogged(QStringLiteral("L'angle doit être comprise entre 1 et 179°"), vbExclamation,
                         windowTitle());
            Lens->setText(QStringLiteral("90"));
        }
        Calcul1();
    });
}

void RODavovor::KH_Change()
{
    const double v = V(KH);
    // The replacement value 1 passes this test, so the handler started by setText does not write
    // again.
    if (v < 1) {
        MsgBoxLogged(QStringLiteral("La rampe doit être au-dessus de l'eau !"), vbExclamation, windowTitle());
        KH->setText(QStringLiteral("1"));
    }
    Calcul1();
}

void RODavovor::CCT_Change()
{
    Guarded(QStringLiteral("CCT_Change"), [this] {
        const double v = V(CCT);
        // Written as a negated range so that a value that is not a number is refused as well;
        // 10000 and 20000 are accepted, matching the temperatures of the two multichip colours.
        if (!(v >= 10000 && v <= 20000)) {
            for (QLineEdit* e : {CreeCCT, MCCCT[0], MCCCT[3]}) {
                e->clear();
                Paint(e, true);
            }
            // Leaves before any computation: the other figures keep the last valid goal while the
            // three temperature boxes stay empty and red.
            return;
        }
        // Filled here because Calcul2 computes only the temperatures of the mixes, not that of the
        // one-colour design.
        MCCCT[3]->setText(Str(v));
        // Str puts a space before a positive number, and mid(1) drops it. So 15000 becomes "
        // 15000", then "15000", and with the dot three digits from the end the title reads
        // "15.000K".
        QString t = Str(v).mid(1);
        if (t.size() > 3)
            t.insert(t.size() - 3, u'.');
        CCTlab[3]->setText(t + u'K');
        // The one-colour figures depend on the goal temperature, and Calcul1 needs the new
        // efficacy to count the LEDs, so this comes first.
        MCVfi(3);
        Calcul1();
        for (QLineEdit* e : {CreeCCT, MCCCT[0], MCCCT[3]})
            Paint(e, false);
    });
}

// ---------------------------------------------------------------------------------------------
// Design computation

bool RODavovor::TankSizeGiven()
{
    const QString caption = windowTitle();
    if (V(KL[1]) == 0) {
        MsgBoxLogged(QStringLiteral("La longueur ne peut pas être nulle"), vbExclamation, caption);
        return false;
    }
    if (V(KL[2]) == 0) {
        MsgBoxLogged(QStringLiteral("La largeur ne peut pas être nulle"), vbExclamation, caption);
        return false;
    }
    return true;
}

// Recomputes everything from the goals: geometry and flux, then the counts of the designs, then
// their totals. When a goal is zero it reports it and stops, leaving the earlier results in place.
void RODavovor::Calcul1()
{
    Guarded(QStringLiteral("Calcul1"), [this] {
        const QString caption = windowTitle();
        if (!TankSizeGiven())
            return;
        if (V(Lux) == 0) {
            MsgBoxLogged(QStringLiteral("L'éclairement ne peut pas être nul"), vbExclamation, caption);
            return;
        }
        // A size beyond every number reads as no number: nothing is computed from it.
        for (const QLineEdit* box : {KL[1], KL[2], Lux, Lens, KH, CCT})
            if (!std::isfinite(V(box)))
                return;
        const Geometry g = ComputeGeometry(V(KL[1]), V(KL[2]), V(Lux), V(Lens), V(KH), V(CCT));
        TankSurface = g.surface;
        KS->setText(g.KS);
        Flux->setText(g.Flux);
        Dia->setText(g.Dia);
        for (int i : {1, 2, 0}) {
            LEDmin1[size_t(i)]->setText(g.LEDmin1[size_t(i)]);
            LEDmin2[size_t(i)]->setText(g.LEDmin2[size_t(i)]);
        }
        // The shares and the flux must be in their boxes before MCnumEval runs, as it reads them
        // from there.
        MCratio[2]->setText(g.MCratio[2]);
        MCratio[1]->setText(g.MCratio[1]);
        CreenumEval();
        MCnumEval();
        // The count handlers run Calcul2 themselves, but not when a count keeps the same text;
        // this call makes the totals follow the new surface in that case too.
        Calcul2();
    });
}

// Finds how many white and blue LEDs give the wanted flux at the wanted temperature. Both powers
// must be known, so nothing happens while only one of the two LEDs has been chosen.
void RODavovor::CreenumEval()
{
    Guarded(QStringLiteral("CreenumEval"), [this] {
        if (!(V(CreePLED[1]) > 0 && V(CreePLED[2]) > 0))
            return;
        // Centimetres to square metres: 150 by 90 gives 1.35 m², and 20000 lux over it needs 27000
        // lumens.
        TankSurface = V(KL[1]) * V(KL[2]) / 10000;
        const double flux = V(Lux) * TankSurface;
        // No goal, no flux or an LED without efficacy: the counts are left as they are.
        const auto mix =
            DiscreteCounts(flux, V(CreePLED[1]), V(CreeEff[1]), V(CreePLED[2]), V(CreeEff[2]), V(CCT));
        if (!mix) {
            // An LED of the catalogue without efficacy gives no light to mix: the design stays empty,
            // and the user is told which LED is the cause.
            for (int i = 1; i <= 2; ++i)
                if (flux > 0 && !(V(CreeEff[size_t(i)]) > 0)) {
                    MsgBoxLogged(QStringLiteral("L'efficacité de la LED ") +
                                     Creetype[size_t(i)]->currentText() +
                                     QStringLiteral(" est nulle : la conception à LEDs discrètes est "
                                                    "impossible."),
                                 vbExclamation, windowTitle());
                    break;
                }
            return;
        }
        // Busy silences the first count's handler. It is lowered before the second count, whose
        // handler then sums both new values, runs Calcul2 and sets the warning colour.
        Busy = true;
        // Adding 0.5 before Int rounds to the nearest whole LED: 11.6 becomes 12 and 11.4 becomes
        // 11.
        CreeNum[1]->setText(Str(Int(mix->white + 0.5)));
        Busy = false;
        CreeNum[2]->setText(Str(Int(mix->blue + 0.5)));
        CreeRatio[1]->setText(Fig(mix->whiteShare * 100));
        CreeRatio[2]->setText(Fig((1 - mix->whiteShare) * 100));
    });
}

// Searches for the counts by using the window itself: writing a count runs McNum_Change, which
// calls Calcul2, which refreshes the flux boxes tested by the loops. Busy must therefore be down
// here, or the flux would stay at 0.
void RODavovor::MCnumEval()
{
    Guarded(QStringLiteral("MCnumEval"), [this] {
        const QString zeroPower = QStringLiteral("La puissance par LED ne peut pas être nulle");
        const double p1 = V(MCPLED[1]), p2 = V(MCPLED[2]), p3 = V(MCPLED[3]);
        const double e1 = V(MCeff[1]), e2 = V(MCeff[2]), e3 = V(MCeff[3]);
        const double r1 = V(MCratio[1]), r2 = V(MCratio[2]);
        const double flux = V(Flux);
        // Each pass adds one LED; the first guess starts just below the answer, and the bound keeps an
        // absurd goal from holding the window.
        constexpr int kMaxPasses = 2000;
        if (p1 == 0 || p2 == 0) {
            MsgBoxLogged(zeroPower, vbExclamation, windowTitle());
        } else {
            if (r1 != 0 && e1 > 0) {
                // The divisor is the light of one LED of colour 1 together with its share of
                // colour 2. With 27000 lm, 10 W LEDs, 100 lm/W and equal shares, that is 2000 lm:
                // 13.5 gives 13, less one is 12. The loop then tries 13 (26000 lm) and stops at 14
                // (28000 lm).
                const double guess = Int(flux / (e2 * p1 * r2 / r1 + e1 * p1)) - 1;
                if (std::isfinite(guess))
                    McNum[1]->setText(Str(guess));
            } else if (r1 == 0 && e2 > 0) {
                const double guess = Int(flux / (e1 * p2 * r1 / r2 + e2 * p2)) - 1;
                if (std::isfinite(guess))
                    McNum[2]->setText(Str(guess));
            }
            // Writing the guess may already have put a flux here, computed with the other colour's
            // old count. Zero makes sure the first pass runs and sets both counts.
            MCFlux[0]->setText(QStringLiteral("0"));
            for (int pass = 0; pass < kMaxPasses && flux > V(MCFlux[0]); ++pass) {
                // A count so large that one more LED is the same number can never close the gap.
                if (V(McNum[r1 != 0 ? 1 : 2]) + 1 == V(McNum[r1 != 0 ? 1 : 2]))
                    break;
                if (r1 != 0) {
                    McNum[1]->setText(Str(V(McNum[1]) + 1));
                    // Keeps the power shares and rounds up: 14 LEDs of 10 W are 140 W, so shares
                    // of 70 and 30 ask for 60 W of the second colour, or 3 LEDs of 20 W.
                    McNum[2]->setText(Str(Ceiling(V(McNum[1]) * p1 / p2 * r2 / r1)));
                } else {
                    McNum[2]->setText(Str(V(McNum[2]) + 1));
                    McNum[1]->setText(Str(Ceiling(V(McNum[2]) * p2 / p1 * r1 / r2)));
                }
                // If the new counts still give no light, adding more would not help.
                if (V(MCFlux[0]) == 0)
                    break;
            }
        }
        if (p3 == 0) {
            MsgBoxLogged(zeroPower, vbExclamation, windowTitle());
            return;
        }
        // Without an efficacy the division below has no meaning, so the one-colour count is left
        // as it is.
        if (e3 == 0)
            return;
        MCFlux[3]->setText(QStringLiteral("0"));
        // For 27000 lm with 10 W at 100 lm/W this gives 27 - 1 = 26; the first pass makes it 27,
        // which reaches the goal exactly and ends the loop.
        const double guess = Int(flux / e3 / p3) - 1;
        if (std::isfinite(guess))
            McNum[3]->setText(Str(guess));
        for (int pass = 0; pass < kMaxPasses && flux > V(MCFlux[3]); ++pass) {
            if (V(McNum[3]) + 1 == V(McNum[3]))
                break;
            McNum[3]->setText(Str(V(McNum[3]) + 1));
            if (V(MCFlux[3]) == 0)
                break;
        }
    });
}

// Derives power, efficacy, flux, illuminance and temperature from the boxes. The result boxes it
// writes have no handler connected, so the handlers can call it whether Busy is up or down.
void RODavovor::Calcul2()
{
    Guarded(QStringLiteral("Calcul2"), [this] {
        if (!TankSizeGiven())
            return;
        TankSurface = V(KL[1]) * V(KL[2]) / 10000;
        for (int i : {1, 2})
            CreeP[size_t(i)]->setText(Fig(V(CreePLED[size_t(i)]) * V(CreeNum[size_t(i)])));
        CreeP[0]->setText(Fig(V(CreeP[1]) + V(CreeP[2])));
        // The total's efficacy is the mean weighted by power: 20 W at 100 lm/W and 10 W at 70 lm/W
        // give 2700 / 30 = 90. It must be written before the flux loop, which multiplies it by the
        // total power. The test avoids dividing by zero.
        if (V(CreeP[0]) > 0)
            CreeEff[0]->setText(
                Fig((V(CreeEff[1]) * V(CreeP[1]) + V(CreeP[2]) * V(CreeEff[2])) / V(CreeP[0])));
        for (int i : {1, 2, 0})
            CreeFlux[size_t(i)]->setText(Fig(V(CreeP[size_t(i)]) * V(CreeEff[size_t(i)])));
        CreeLux->setText(Fig(V(CreeFlux[0]) / TankSurface));
        if (V(CreeFlux[0]) > 0) {
            // The mix is described by the blue LEDs' share of the total flux; a result that is not
            // above zero is shown as a question mark.
            const float c = MixCct(float(V(CreeFlux[2]) / V(CreeFlux[0])));
            CreeCCT->setText(c > 0 ? Fig(c) : QStringLiteral("?"));
        }
        for (int i : {1, 2})
            MCP[size_t(i)]->setText(Fig(V(MCPLED[size_t(i)]) * V(McNum[size_t(i)])));
        MCP[0]->setText(Fig(V(MCP[1]) + V(MCP[2])));
        MCP[3]->setText(Fig(V(MCPLED[3]) * V(McNum[3])));
        if (V(MCP[0]) > 0)
            MCeff[0]->setText(Fig((V(MCeff[1]) * V(MCP[1]) + V(MCP[2]) * V(MCeff[2])) / V(MCP[0])));
        for (int i : {1, 2, 0, 3})
            MCFlux[size_t(i)]->setText(Fig(V(MCP[size_t(i)]) * V(MCeff[size_t(i)])));
        MCLux[0]->setText(Fig(V(MCFlux[0]) / TankSurface));
        if (V(MCP[0]) > 0)
            MCCCT[0]->setText(MultichipMixCct(V(MCP[2]), V(MCP[0])));
        MCLux[3]->setText(Fig(V(MCFlux[3]) / TankSurface));
        ShowDriverList(ListColumn, false);
    });
}
