// "Choix luminaire": the hand-offs to the colour-temperature adjustment and to the combination.

#include "LuMulti.h"
#include "LumAdjust.h"
#include "Luminaires.h"
#include "lumcombination.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/formulas/LightFormulas.h"
#include "shell/launcher/Usage.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

// Passes the selected luminaires on to two other windows: AdjCCT_Click gives one luminaire to the
// colour-temperature adjustment, Combine_Click gives the whole selection to the combination. Both
// start from SelectedRows, have LumCombination work out the light with the goal colour
// temperature, and put the results in window fields or globals before showing the window modally.
// When no row fits or the combination is refused, they return without opening it.
void Luminaires::AdjCCT_Click()
{
    Guarded(QStringLiteral("AdjCCT_Click"), [this] {
        const LuminaireRecord* chosen = nullptr;
        // The first adjustable row in list order wins; other selected rows are ignored.
        for (const SelectedRow& s : SelectedRows())
            if (!chosen && CctAdjustable(*s.record))
                chosen = s.record;
        if (!chosen)
            return;
        const bool goal = ColTemp[1]->isChecked();
        const float goalCct = float(Num(GoalCCT));
        const LumCombination::UnitLight light =
            LumCombination::LightAtWorkingCct(*chosen, goal, goalCct, G_WhiteLedCct);
        // The dimmer curve turns the power fraction into the light fraction that scales the flux,
        // while w->Percent below still receives the power fraction itself.
        const double lightFraction = DimmerCurveInverse(chosen->PowerFraction);
        const double s = Num(Surface);
        LumAdjust* w = LumAdjustWindow();
        // Light per square metre of tank: 4 units of 5000 lm at a light fraction of 0.5 over 2 m²
        // give 4 × 5000 × 0.5 / 2 = 5000 lux.
        w->LuxTop = float(chosen->UnitCount * light.flux * lightFraction / s);
        w->PARTop = float(chosen->UnitCount * light.ppf * lightFraction / s);
        w->NativCCT = chosen->Cct;
        w->InputCCT = goal ? goalCct : chosen->Cct;
        w->Percent = chosen->PowerFraction;
        w->Make = chosen->Name;
        G_AdjustWaterHeight = H->text();
        Usage(QStringLiteral("LumAdjust from Luminaires"), G_Version);
        w->ShowModal();
    });
}

void Luminaires::Combine_Click()
{
    Guarded(QStringLiteral("Combine_Click"), [this] {
        std::vector<const LuminaireRecord*> selected;
        for (const SelectedRow& s : SelectedRows())
            selected.push_back(s.record);
        const LumCombination::HandOff h = LumCombination::CombineSelection(
            selected, ColTemp[1]->isChecked(), float(Num(GoalCCT)), G_WhiteLedCct);
        // A refusal returns before any G_Multi global is written, so the values of an earlier
        // hand-off stay.
        if (!h.refusal.isEmpty()) {
            MsgBoxLogged(h.refusal, vbExclamation, windowTitle());
            return;
        }
        // Slots count from 1: h.rows[0] goes to slot 1 here and to Make[1] below, so a row's name
        // and figures share an index.
        for (size_t n = 0; n < h.rows.size(); ++n) {
            G_MultiUnitPower[n + 1] = h.rows[n].second.power;
            G_MultiUnitFlux[n + 1] = h.rows[n].second.flux;
            G_MultiUnitPpf[n + 1] = h.rows[n].second.ppf;
        }
        // The combination works in lumens: with the PAR goal the photon flux asked for is turned
        // into the luminous flux that carries it at the goal colour temperature.
        G_MultiRequiredFlux =
            LumCombination::RequiredFluxText(Lm->text(), Flux[1]->isChecked(), Num(GoalCCT));
        Usage(QStringLiteral("MultiLum from Luminaires"), G_Version);
        const QString surface = Surface->text(), height = H->text();
        LuMultiWindow()->ShowModal([&h, &surface, &height](LuMulti& w) {
            for (size_t n = 0; n < h.rows.size(); ++n)
                w.Make[n + 1]->setText(h.rows[n].first);
            w.Surface->setText(surface);
            w.He->setText(height);
        });
    });
}
