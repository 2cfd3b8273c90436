// The two buttons of the light-distribution window that start a hand-off: "Trouver rampe" sends the
// tank to the luminaire catalogue (which hands the chosen luminaire back by reloading this window),
// "Puissance" opens the ramp power dialog and redraws with the power chosen there.

#include "AnglePower.h"
#include "Angles.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/Usage.h"
#include "shell/tool/ToolTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

void Angles::ConnectHandOffs()
{
    connect(RampSearch, &QPushButton::clicked, this,
            [this] { Guarded(QStringLiteral("RampSearch_Click"), [this] { RampSearch_Click(); }); });
    connect(PowAdj, &QPushButton::clicked, this,
            [this] { Guarded(QStringLiteral("PowAdj_Click"), [this] { PowAdj_Click(); }); });
}

void Angles::RampSearch_Click()
{
    TraceAdd(QStringLiteral("RampSearch_Click dans Angles"));
    // A search that follows another one while the catalogue is still open is the same visit.
    if (!G_FromAngles)
        Usage(QStringLiteral("Luminaires from Angles"), G_Version);
    ToolForm* catalogue = ToolWindowByName(QStringLiteral("Luminaires"));
    // Its closing clears G_FromAngles: it must close before the flag is set below.
    if (catalogue && catalogue->IsLoaded())
        catalogue->UnloadForm();
    G_HandTankIndex = Tank->currentIndex();
    G_HandTankLength = KL[1]->text();
    G_HandTankWidth = KL[2]->text();
    G_HandTankHeight = KH->text();
    G_HandWaterHeight = KE->text();
    G_HandStrutCount = StrutN->text();
    G_HandStrutSpacing = StrutD->text();
    G_HandStrutWidth = StrutW->text();
    G_HandSandHeight = KS->text();
    G_HandBelt1 = KBelt[1]->text();
    G_HandBelt2 = KBelt[2]->text();
    G_HandOverflowPos = Str(SurvPos->currentIndex());
    G_HandOverflowSize1 = KSurv[1]->text();
    G_HandOverflowSize2 = KSurv[2]->text();
    G_FromAngles = true;
    if (catalogue)
        catalogue->LoadForm();
}

void Angles::PowAdj_Click()
{
    TraceAdd(QStringLiteral("PowAdj_Click dans Angles"));
    // Without a luminaire's flux, ramps or a lit area there is nothing to spread over the tank.
    if (!(ValOrNaN(G_LumFlux) > 0 && BoxNumber(KR[1]) > 0 && BoxNumber(KR[2]) > 0 && BoxNumber(Secl) > 0)) {
        MsgBoxLogged(QStringLiteral("Eclairement et PAR inconnus"), vbExclamation, Caption());
        return;
    }
    Usage(QStringLiteral("Power from angles"), G_Version);
    AnglePower dialog(this);
    dialog.Form_Load();
    dialog.Stot->setText(Stot->text());
    dialog.Secl->setText(Secl->text());
    dialog.Heau->setText(KE->text());
    dialog.KR->setText(Str(BoxNumber(KR[1]) * BoxNumber(KR[2])));
    dialog.ShowModal();
    CalculNecessaire();
}
