// "Choix luminaire": the handlers of the tank, goal and option inputs.

#include "Luminaires.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/formulas/LightFormulas.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Keeps the tank, goal and option inputs consistent with one another and starts a new selection
// through Lm_Change. Tank sizes and illuminance form a chain: length and width give the surface,
// depth and mid-depth light give the light at the top, and surface times top light gives the
// required flux in Lm. The percentage boxes share one path, Refuses then RangeCheck, which warns,
// resets and re-runs. The option handlers first settle contradictory choices by a question.
// SelectionLoading, once set, silences the tank and depth handlers and stops the two light boxes
// from rewriting each other.
const QString CRLF = QStringLiteral("\r\n");

// A percentage box holding something other than a number ("nan", a word) is refused as a value out of
// its range is: it would read as 0 and show as typed in the list's reasons. An empty box reads 0.
bool NoNumber(const QLineEdit* box)
{
    // The check works on a copy with the comma turned into a point, so "12,5" is tested as "12.5"
    // while the box keeps what was typed.
    QString text = box->text().trimmed();
    text.replace(u',', u'.');
    return !text.isEmpty() && !IsNumericText(text);
}

} // namespace

// The negated form !(v > 0) refuses zero and negatives, and would refuse a NaN too, which v <= 0
// would let through. Upper bounds are inclusive: a depth of 100 or a tolerance of 99 passes.
bool Luminaires::Refuses(const QLineEdit* box) const
{
    const double v = Num(box);
    if (box == Lo || box == La)
        return !(v > 0);
    if (box == H)
        return !(v > 0) || v > 100;
    if (box == Tolerance)
        return NoNumber(box) || v < 0 || v > 99;
    if (box == PowPercent)
        return NoNumber(box) || !(v > 0) || v > 100;
    if (box == MaxPercent)
        return NoNumber(box) || v < 0 || v > 100;
    // The minimum is also judged against the maximum. While "100" is being typed over a minimum of
    // 60, the maximum reads 1, so the minimum counts as refused and RefusalWaiting holds the
    // selection back until the maximum is complete.
    if (box == MinPercent)
        return NoNumber(box) || v < 0 || v > 100 || v > Num(MaxPercent);
    return false;
}

// Lm_Change asks this before each run, so one refused box is enough to hold back the whole
// selection.
bool Luminaires::RefusalWaiting() const
{
    for (const QLineEdit* box : {Lo, La, H, Tolerance, PowPercent, MaxPercent, MinPercent})
        if (Refuses(box))
            return true;
    return false;
}

void Luminaires::Lo_Change()
{
    if (SelectionLoading)
        return;
    FilterNumericInput(SelectionLoading, Lo);
    if (Refuses(Lo)) {
        MsgBoxLogged(QStringLiteral("La longueur du bac doit être supérieure à zéro"), vbExclamation,
                     windowTitle());
        Lo->setText(QStringLiteral("150"));
    }
    // Centimetres to square metres: 150 × 90 / 10000 = 1.35. Surface must be written before Lm,
    // since the next line reads it back from its box, as formatted there.
    Surface->setText(FormatLike(Num(Lo) * Num(La) / 10000, 1));
    Lm->setText(Format3Sig(Num(Surface) * Num(LuxTop)));
}

// Mirror of Lo_Change for the width, with 90 as the value put back after a refusal.
void Luminaires::La_Change()
{
    if (SelectionLoading)
        return;
    FilterNumericInput(SelectionLoading, La);
    if (Refuses(La)) {
        MsgBoxLogged(QStringLiteral("La largeur du bac doit être supérieure à zéro"), vbExclamation,
                     windowTitle());
        La->setText(QStringLiteral("90"));
    }
    Surface->setText(FormatLike(Num(Lo) * Num(La) / 10000, 1));
    Lm->setText(Format3Sig(Num(Surface) * Num(LuxTop)));
}

void Luminaires::H_Change()
{
    if (SelectionLoading)
        return;
    FilterNumericInput(SelectionLoading, H);
    if (Refuses(H)) {
        MsgBoxLogged(QStringLiteral("La hauteur d'eau doit être comprise entre 0 et 100 cm"), vbExclamation,
                     windowTitle());
        H->setText(QStringLiteral("60"));
    }
    // The light wanted at mid-depth is the fixed goal; the top value is what must enter the water
    // for that much to remain after half the depth. If half the depth lets 0.8 through, 8000 lux
    // in the middle needs 8000 / 0.8 = 10000 at the top.
    LuxTop->setText(Format3Sig(Num(LuxMid) / WaterTransmission(Num(H) / 2)));
}

void Luminaires::LuxMid_Change()
{
    if (!SelectionLoading) {
        // With the flag up, LuxTop_Change still refreshes LuxBot and Lm but does not write LuxMid
        // back over what is being typed, and Lm_Change returns at once. That is why Lm_Change is
        // called explicitly below, after the flag is down.
        SelectionLoading = true;
        LuxTop->setText(Format3Sig(Num(LuxMid) / WaterTransmission(Num(H) / 2)));
        SelectionLoading = false;
    }
    Lm_Change();
}

void Luminaires::LuxTop_Change()
{
    // The bottom takes the loss over the full depth, the middle over half of it.
    LuxBot->setText(Format3Sig(Num(LuxTop) * WaterTransmission(Num(H))));
    if (!SelectionLoading) {
        SelectionLoading = true;
        LuxMid->setText(Format3Sig(Num(LuxTop) * WaterTransmission(Num(H) / 2)));
        SelectionLoading = false;
        // The warning belongs to an edit of the top value itself; a change coming from
        // LuxMid_Change has the flag up and skips it. Exactly 20000 lux does not warn, and in PAR
        // mode the test is left out because the box no longer holds lux.
        if (Flux[0]->isChecked() && Num(LuxTop) > 20000)
            MsgBoxEx(
                vbExclamation, windowTitle(),
                QStringLiteral("Eclairement à la surface du bac : ") + LuxTop->text() +
                    QStringLiteral(" Lux.[B]Il est inutile de fournir un éclairement supérieur à 20.000 Lux, "
                                   "les coraux ne pousseront pas davantage.[/B]"),
                QStringLiteral("J'ai compris"));
    }
    Lm->setText(Format3Sig(Num(Surface) * Num(LuxTop)));
}

void Luminaires::LuxBot_Change()
{
    // The limit is in lux, so PAR mode is left out; exactly 5000 passes.
    if (Flux[0]->isChecked() && Num(LuxBot) < 5000)
        MsgBoxEx(
            vbExclamation, windowTitle(),
            QStringLiteral("Eclairement dans le fond du bac : ") + LuxBot->text() +
                QStringLiteral(" Lux.[B]La plupart des coraux ne poussent plus sous un éclairement inférieur "
                               "à 5.000 Lux.[/B]"),
            QStringLiteral("J'ai compris"));
}

// The goal is converted when the unit changes: k is the number of lux per unit of PAR at the goal
// colour temperature. Only LuxMid is converted here; the other light values are derived from it by
// LuxMid_Change and LuxTop_Change.
void Luminaires::Flux_Click(int index)
{
    const double g = Num(GoalCCT);
    const double k = LuxPerPar(g);
    if (index != 0) {
        TraceAdd(QStringLiteral("Mode PAR dans Luminaires"));
        FluxLabel[0]->setText(QStringLiteral("PPF [µE/s]"));
        FluxLabel[1]->setText(QStringLiteral("dans le fond [µE/m².s]"));
        FluxLabel[2]->setText(QStringLiteral("PAR moyen [µE/m².s]"));
        FluxLabel[3]->setText(QStringLiteral("en surface [µE/m².s]"));
        // Rounded to the nearest multiple of 5. With k = 60, 10000 lux is 166.7, which over 5 plus
        // 0.5 is 33.8, cut to 33, so 165.
        LuxMid->setText(Format3Sig(5 * Int(Num(LuxMid) / k / 5 + 0.5)));
    } else {
        TraceAdd(QStringLiteral("Mode Eclairement dans Luminaires"));
        FluxLabel[0]->setText(QStringLiteral("Flux [Lm]"));
        FluxLabel[1]->setText(QStringLiteral("dans le fond [Lux]"));
        FluxLabel[2]->setText(QStringLiteral("Eclairement moyen [Lux]"));
        FluxLabel[3]->setText(QStringLiteral("en surface [Lux]"));
        // Rounded to the nearest 100 lux. Switching there and back can shift the goal: with k =
        // 60, the 165 obtained from 10000 lux returns as 9900.
        LuxMid->setText(Format3Sig(100 * Int(Num(LuxMid) * k / 100 + 0.5)));
    }
}

void Luminaires::GoalCCT_Change()
{
    // The goal fluxes of the records are updated even when the goal temperature is not in use, so
    // that ColTemp_Click only has to re-run the selection.
    UpdateGoalFluxes(Records, float(Num(GoalCCT)), G_WhiteLedCct);
    if (ColTemp[1]->isChecked())
        Lm_Change();
}

void Luminaires::ColTemp_Click(int)
{
    Lm_Change();
}
void Luminaires::Dimmer_Click(int)
{
    Lm_Change();
}
void Luminaires::MaxLum_Change()
{
    Lm_Change();
}

// Common end of the percentage handlers. The message appears while the box still holds the refused
// value; the reset follows, and the selection is asked for in both cases.
void Luminaires::RangeCheck(QLineEdit* box, bool refused, const QString& message, const QString& reset)
{
    if (refused) {
        MsgBoxLogged(message, vbExclamation, windowTitle());
        box->setText(reset);
    }
    Lm_Change();
}

void Luminaires::Tolerance_Change()
{
    RangeCheck(Tolerance, Refuses(Tolerance),
               QStringLiteral("La tolérance doit être comprise entre 0 et 99%."), QStringLiteral("10"));
}

void Luminaires::PowPercent_Change()
{
    RangeCheck(PowPercent, Refuses(PowPercent),
               QStringLiteral("Le pourcentage de puissance") + CRLF +
                   QStringLiteral("doit être compris entre 1 et 100%"),
               QStringLiteral("100"));
}

void Luminaires::MaxPercent_Change()
{
    // The value put back is never below the current minimum: a minimum of 90 gives 90, a minimum
    // of 20 gives 80.
    const QString reset = SignPlaceText(Max(Num(MinPercent), 80.0));
    // Below the minimum is judged when the edit ends: every maximum above a two-digit minimum
    // starts with a digit below it, so a keystroke check would refuse "100" at its "1".
    RangeCheck(MaxPercent, Refuses(MaxPercent),
               QStringLiteral("Le pourcentage de puissance lumineuse doit être compris entre 0 et 100%"),
               reset);
}

void Luminaires::MaxPercent_EditingFinished()
{
    if (!(Num(MaxPercent) < Num(MinPercent)))
        return;
    // The refusal is passed as true because Refuses does not compare the maximum with the minimum.
    // A maximum of 50 under a minimum of 60 becomes 80; equal values are accepted.
    RangeCheck(
        MaxPercent, true,
        QStringLiteral("Le pourcentage maximum de puissance lumineuse ne peut pas être inférieur au minimum"),
        SignPlaceText(Max(Num(MinPercent), 80.0)));
}

void Luminaires::MinPercent_Change()
{
    const double v = Num(MinPercent);
    const QString reset = SignPlaceText(Min(Num(MaxPercent), 60.0));
    // The absolute range is tested before the comparison with the maximum, so 120 against a
    // maximum of 100 gets the range message. The reset stays at or under the maximum: 60 normally,
    // 40 when the maximum is 40.
    if (NoNumber(MinPercent) || v < 0 || v > 100)
        RangeCheck(MinPercent, true,
                   QStringLiteral("Le pourcentage de puissance lumineuse doit être compris entre 0 et 100%"),
                   reset);
    else
        RangeCheck(MinPercent, v > Num(MaxPercent),
                   QStringLiteral(
                       "Le pourcentage minimum de puissance lumineuse ne peut pas être supérieur au maximum"),
                   reset);
}

void Luminaires::Exact_Click(int index)
{
    if (!Exact[0]->isChecked()) {
        const QString q =
            Exact[1]->isChecked()
                ? QStringLiteral("Voulez-vous voir toutes les rampes de la base de données[B]même celles "
                                 "qui ne répondent pas aux critères ?[/B]")
                : QStringLiteral("Voulez-vous voir les rampes[B]qui NE répondent PAS aux critères ?[/B]");
        // Only "Oui" shows the other lamps; "Non" or a question closed without a choice keeps the count.
        if (MsgBoxEx(32, windowTitle(), q, QStringLiteral("Oui"), QStringLiteral("Non")) != 1) {
            // LastCountMode has not changed yet, so it still names the mode to go back to.
            Exact[size_t(LastCountMode)]->setChecked(true);
            return;
        }
    }
    // Choosing the mode already in force does not run the selection again.
    if (index != LastCountMode) {
        LastCountMode = index;
        // The two frames take turns: FramePower shows only with Exact[1], FrameMinMax with the
        // other two modes.
        FrameMinMax->setVisible(!Exact[1]->isChecked());
        FramePower->setVisible(Exact[1]->isChecked());
        Lm_Change();
    }
}

void Luminaires::Fab_Click(int index)
{
    if (!Fab[0]->isChecked() && !Fab[1]->isChecked() && !Fab[2]->isChecked()) {
        MsgBoxLogged(QStringLiteral("Au moins un des 3 types de fabrication doit être coché"), vbExclamation,
                     windowTitle());
        // The box just cleared is the one ticked again, so at least one type stays in the
        // selection.
        Fab[size_t(index)]->setChecked(true);
    }
    Lm_Change();
}

void Luminaires::Length_Click(int)
{
    if (!Length[0]->isChecked()) {
        if (MsgBoxEx(32, windowTitle(),
                     QStringLiteral(
                         "Montrer tous les luminaires[B]même ceux qui sont trop longs pour le bac ?[/B]"),
                     QStringLiteral("Oui"), QStringLiteral("Non")) != 1)
            Length[0]->setChecked(true); // only "Oui" lifts the length limit
    }
    Lm_Change();
}

void Luminaires::MinH_Click(int)
{
    // A minimum height needs a model, so MinH[0] and WithTempl[1] must not stand together. "No"
    // gives up the height limit; the other answer keeps it and limits the list to luminaires with
    // a model.
    if (MinH[0]->isChecked() && WithTempl[1]->isChecked()) {
        const int answer = MsgBoxLogged(QStringLiteral("Le logiciel peut calculer la hauteur d'un luminaire "
                                                       "seulement si un modèle est disponible.") +
                                            CRLF +
                                            QStringLiteral("Voulez-vous limiter la sélection aux rampes pour "
                                                           "lesquels un modèle de répartition existe ?"),
                                        vbYesNo + vbQuestion, windowTitle());
        if (answer == vbNo)
            MinH[1]->setChecked(true);
        else
            WithTempl[0]->setChecked(true);
    }
    Lm_Change();
}

void Luminaires::WithTempl_Click(int)
{
    if (WithTempl[0]->isChecked() && MinH[1]->isChecked()) {
        if (MsgBoxLogged(
                QStringLiteral(
                    "Montrer seulement les luminaires pour lesquels un modèle de répartition existe ?"),
                vbYesNo + vbQuestion, windowTitle()) == vbNo)
            WithTempl[1]->setChecked(true);
    }
    // Same conflict met from the other side, with the answers reversed: here "No" returns to
    // luminaires with a model and keeps the height limit, while the other answer lifts that limit.
    if (WithTempl[1]->isChecked() && MinH[0]->isChecked()) {
        const int answer = MsgBoxLogged(
            QStringLiteral("Le logiciel peut seulement calculer la hauteur des luminaires pour lesquels un "
                           "modèle existe") +
                CRLF + QStringLiteral("Voulez vous voir tous les luminaires sans restriction de hauteur ?"),
            vbYesNo + vbQuestion, windowTitle());
        if (answer == vbNo)
            WithTempl[0]->setChecked(true);
        else
            MinH[1]->setChecked(true);
    }
    Lm_Change();
}
