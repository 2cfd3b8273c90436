// The LED ramp design window's columns: each LED's voltage, power and efficacy, and the counts typed.

#include "RODavovor.h"

#include "ledelectrical.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Ramp;

// Works out a discrete column from its current. Writing the power fires CreePLED_Change, so
// CreeILED_Change raises Busy first; otherwise that handler would turn the power back into a
// current.
void RODavovor::CreeVfi(int index)
{
    Guarded(QStringLiteral("CreeVfi"), [this, index] {
        const int sel = LedSel[size_t(index)];
        if (sel <= 0)
            return; // no LED of this kind in the catalogue: the column stays empty
        const Led::LedRecord& r = Catalogue.at(sel);
        const ColumnFigures f = DiscreteColumn(r.VoltageFactor, r.Efficacy, V(CreeILED[size_t(index)]));
        CreeVLED[size_t(index)]->setText(f.voltage);
        CreePLED[size_t(index)]->setText(f.power);
        CreeEff[size_t(index)]->setText(f.efficacy);
    });
}

void RODavovor::MCVfi(int index)
{
    Guarded(QStringLiteral("MCVfi"), [this, index] {
        const MultichipType* type = TypeOf(index);
        if (!type)
            return;
        // The colour temperature is passed in thousands of kelvin: fixed at 10 and 20 for the
        // two-colour design, and the goal for column 3, so 15000 becomes 15.
        const double t = index == 1 ? 10 : index == 2 ? 20 : V(CCT) / 1000;
        const ColumnFigures f = MultichipColumn(*type, V(MCILED[size_t(index)]), t);
        MCVLED[size_t(index)]->setText(f.voltage);
        MCPLED[size_t(index)]->setText(f.power);
        MCeff[size_t(index)]->setText(f.efficacy);
    });
}

// A current typed by the user is filtered and held to the LED's maximum; one written by
// CreePLED_Change arrives with Busy raised and skips both. Either way the column's other figures
// and then the totals are recomputed.
void RODavovor::CreeILED_Change(int index)
{
    RunReported(
        this, QStringLiteral("CreeILED_Change dans RODavovor"),
        [this, index] {
            const size_t i = size_t(index);
            if (LedSel[i] <= 0)
                return;
            if (!Busy) {
                Busy = true;
                FilterNumericInput(Busy, CreeILED[i]);
                const double max = Catalogue.at(LedSel[i]).MaxCurrent;
                if (V(CreeILED[i]) == 0) {
                    CreeVLED[i]->clear();
                    CreePLED[i]->clear();
                } else if (V(CreeILED[i]) > max) {
                    // With a maximum of 1000 mA, typing 1500 shows the message and puts 1000 back
                    // in the box; the maximum itself is accepted.
                    MsgBoxLogged(DiscreteLimitMessage(max), vbExclamation, windowTitle());
                    CreeILED[i]->setText(Str(max));
                }
            }
            CreeVfi(index);
            Busy = false;
            // Comes last because Calcul2 reads power and efficacy from the boxes that CreeVfi has
            // just filled.
            Calcul2();
        },
        [this] { Busy = false; });
}

// The reverse path: finds the current and voltage that give the typed power. It returns at once
// under Busy, which is what ends the exchange when CreeVfi writes the power.
void RODavovor::CreePLED_Change(int index)
{
    RunReported(
        this, QStringLiteral("CreePLED_Change dans RODavovor"),
        [this, index] {
            const size_t i = size_t(index);
            if (Busy || LedSel[i] <= 0)
                return;
            Busy = true;
            FilterNumericInput(Busy, CreePLED[i]);
            const double p = V(CreePLED[i]);
            const Led::LedRecord& r = Catalogue.at(LedSel[i]);
            if (p == 0) {
                CreeVLED[i]->clear();
                CreeILED[i]->clear();
                CreeEff[i]->clear();
            } else {
                const Led::PowerSolution s = Led::SolveCurrentForPower(r.VoltageFactor, p);
                CreeVLED[i]->setText(Fig(s.voltage));
                CreeILED[i]->setText(Led::CurrentText(s));
                // The limit is tested on the current as written in the box, so the comparison uses
                // the figure the user sees.
                if (V(CreeILED[i]) > r.MaxCurrent) {
                    MsgBoxLogged(DiscreteLimitMessage(r.MaxCurrent), vbExclamation, windowTitle());
                    CreeILED[i]->setText(Str(r.MaxCurrent));
                }
            }
            Busy = false;
            Calcul2();
        },
        [this] { Busy = false; });
}

// Typed current leads to power through MCVfi, and MCPLED_Change then solves that power back to a
// current. The current it writes comes here again with Busy raised, so the filter is skipped, and
// the next power change only runs Calcul2, which ends the loop.
void RODavovor::MCILED_Change(int index)
{
    RunReported(
        this, QStringLiteral("MCILED_Change dans RODavovor"),
        [this, index] {
            const size_t i = size_t(index);
            if (!TypeOf(index))
                return;
            // Left clear on purpose: the power written by the column model then runs its handler in
            // full, which turns it back into a current and checks the power limit.
            if (!Busy) {
                FilterNumericInput(Busy, MCILED[i]);
                if (V(MCILED[i]) == 0) {
                    MCVLED[i]->clear();
                    MCPLED[i]->clear();
                }
            }
            MCVfi(index);
            Busy = false;
            Calcul2();
        },
        [this] { Busy = false; });
}

void RODavovor::MCPLED_Change(int index)
{
    RunReported(
        this, QStringLiteral("MCPLED_Change dans RODavovor"),
        [this, index] {
            const size_t i = size_t(index);
            const MultichipType* type = TypeOf(index);
            if (!type)
                return;
            // The power was written by code while a handler was at work, so there is nothing to
            // solve and only the totals have to follow.
            if (Busy) {
                Calcul2();
                return;
            }
            Busy = true;
            FilterNumericInput(Busy, MCPLED[i]);
            const double p = V(MCPLED[i]);
            if (p == 0) {
                MCVLED[i]->clear();
                MCILED[i]->clear();
                MCeff[i]->clear();
            } else {
                const MultichipSolution s = SolveMultichipPower(*type, p);
                // Chips in series add their voltages: 10 chips at 3.2 V give 32 V.
                MCVLED[i]->setText(Fig(type->series * s.chipVoltage));
                // Strings in parallel add their currents, converted here from amperes to
                // milliamperes: 3 strings at 0.35 A give 1050 mA.
                MCILED[i]->setText(Fig(1000 * type->parallel * s.stringCurrent));
                // Milliamperes times volts over 1000 gives watts, and 10 % above the rating is
                // tolerated. For a 30 W type, 1050 mA at 32 V is 33.6 W, more than the 33 W
                // allowed, so the power returns to 30 W.
                if (V(MCILED[i]) * V(MCVLED[i]) / 1000 > 1.1 * type->watts) {
                    MsgBoxLogged(MultichipLimitMessage(type->watts), vbExclamation, windowTitle());
                    MCPLED[i]->setText(Fig(type->watts));
                    // The current is derived from the capped power and the voltage shown: 30 W at
                    // 32 V is 937.5 mA before rounding.
                    MCILED[i]->setText(Fig(V(MCPLED[i]) * 1000 / V(MCVLED[i])));
                }
            }
            Busy = false;
            Calcul2();
        },
        [this] { Busy = false; });
}

void RODavovor::CountChange(const QString& handler, int index, const QLineEdit* first,
                            const QLineEdit* second, QLineEdit* total, bool warn)
{
    RunReported(
        this, handler,
        [this, index, first, second, total, warn] {
            if (Busy)
                return;
            // Writing the total below fires the total's own handler, which finds Busy raised and
            // returns.
            Busy = true;
            if (index != 0) {
                total->setText(Fig(V(first) + V(second)));
                Calcul2();
                // Only a total strictly below the two-colour minimum turns red: with a minimum of
                // 24, a total of 20 is red and 24 is grey.
                if (warn)
                    Paint(total, V(LEDmin2[0]) > V(total));
            }
            Busy = false;
        },
        [this] { Busy = false; });
}

void RODavovor::CreeNum_Change(int index)
{
    CountChange(QStringLiteral("CreeNum_Change dans RODavovor"), index, CreeNum[1], CreeNum[2], CreeNum[0],
                true);
}

void RODavovor::McNum_Change(int index)
{
    // A one-colour count leaves the two-colour total's warning as it was.
    CountChange(QStringLiteral("McNum_Change dans RODavovor"), index, McNum[1], McNum[2], McNum[0],
                index != 3);
}

void RODavovor::Creetype_Click(int index)
{
    const int item = Creetype[size_t(index)]->currentIndex();
    LedSel[size_t(index)] = item < 0 ? 0 : Creetype[size_t(index)]->itemData(item).toInt();
    // Called directly because a new LED does not change the current's text, so no signal would
    // fire. The current already in the box is checked against the new LED's maximum before
    // CreenumEval uses the resulting power.
    CreeILED_Change(index);
    CreenumEval();
}

void RODavovor::MCtype_Click(int index)
{
    Guarded(QStringLiteral("MCtype_Click"), [this, index] {
        const MultichipType* type = TypeOf(index);
        if (!type)
            return;
        MCPLED[size_t(index)]->setText(Fig(type->watts));
        // Called explicitly for the case where the new type has the same wattage as the text
        // already shown: setText then fires nothing, yet voltage, current and efficacy must follow
        // the new type.
        MCPLED_Change(index);
        MCnumEval();
    });
}
