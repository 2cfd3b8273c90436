#include "LuMulti.h"

#include "ModalWindow.h"
#include "lumcombination.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/Widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalBlocker>

using namespace LumCombination;

namespace {

// Rows on screen: the three types, then the totals.
int RowY(int index)
{
    return index == 0 ? 160 : 56 + 30 * (index - 1);
}

} // namespace

LuMulti* LuMultiWindow()
{
    static QPointer<LuMulti> window;
    if (!window)
        window = new LuMulti;
    return window;
}

LuMulti::LuMulti() : ToolForm(QStringLiteral("LuMulti"), QStringLiteral("Multi Lum"))
{
    // The window's only menu is "Héberger".
    AideMenu()->menuAction()->setVisible(false);
    ForumAction()->setVisible(false);
    setWindowModality(Qt::ApplicationModal);
    BuildControls();
}

void LuMulti::BuildControls()
{
    auto* c = new QWidget(this);
    setCentralWidget(c);

    // Column places.
    const int xMake = 10, xNbre = 222, xPercent = 282, xPower = 338, xFlux = 418, xTop = 498, xMid = 564,
              xBot = 630, xPar = 706;
    QGroupBox* power = new QGroupBox(QStringLiteral("Puissance"), c);
    power->setGeometry(xPercent - 4, 4, xFlux - xPercent, 52);
    power->lower();
    QGroupBox* lux = new QGroupBox(QStringLiteral("Eclairement [Lux]"), c);
    lux->setGeometry(xTop - 4, 4, xPar - xTop, 52);
    lux->lower();
    Widgets::Label(c, QStringLiteral("Marque / Type"), {xMake, 32, 200, 20});
    Widgets::Label(c, QStringLiteral("Nombre"), {xNbre, 32, 54, 20}, Qt::AlignRight);
    Widgets::Label(c, QStringLiteral("%"), {xPercent, 32, 50, 20}, Qt::AlignRight);
    Widgets::Label(c, QStringLiteral("Watts"), {xPower, 32, 70, 20}, Qt::AlignRight);
    Widgets::Label(c, QStringLiteral("Flux [Lm]"), {xFlux, 32, 74, 20}, Qt::AlignRight);
    Widgets::Label(c, QStringLiteral("Surface"), {xTop, 32, 60, 20}, Qt::AlignRight);
    Widgets::Label(c, QStringLiteral("Moyen"), {xMid, 32, 60, 20}, Qt::AlignRight);
    Widgets::Label(c, QStringLiteral("Fond"), {xBot, 32, 60, 20}, Qt::AlignRight);
    Widgets::Label(c, QStringLiteral("PAR [µE/m²s]"), {xPar, 32, 86, 20}, Qt::AlignRight);

    for (int i = 0; i <= 3; ++i) {
        const int y = RowY(i);
        const size_t k = size_t(i);
        if (i > 0) {
            Make[k] = Widgets::Result(Widgets::Box(c, {xMake, y, 206, 22}));
            Make[k]->setAlignment(Qt::AlignLeft);
            Nbre[k] = Widgets::Box(c, {xNbre, y, 54, 22});
            Percent[k] = Widgets::Box(c, {xPercent, y, 50, 22});
        }
        Power[k] = Widgets::Result(Widgets::Box(c, {xPower, y, 70, 22}));
        Flux[k] = Widgets::Result(Widgets::Box(c, {xFlux, y, 74, 22}));
        LuxTop[k] = Widgets::Result(Widgets::Box(c, {xTop, y, 60, 22}));
        LuxMid[k] = Widgets::Result(Widgets::Box(c, {xMid, y, 60, 22}));
        LuxBot[k] = Widgets::Result(Widgets::Box(c, {xBot, y, 60, 22}));
        PAR[k] = Widgets::Result(Widgets::Box(c, {xPar, y, 86, 22}));
    }
    QLabel* totals = Widgets::Label(c, QStringLiteral("Totaux"), {xPercent, RowY(0), 50, 20}, Qt::AlignRight);
    QFont bold = totals->font();
    bold.setBold(true);
    totals->setFont(bold);
    for (QLineEdit* b : {Power[0], Flux[0], LuxTop[0], LuxMid[0], LuxBot[0], PAR[0]})
        b->setFont(bold);

    Widgets::Label(c, QStringLiteral("Superficie"), {xMake, 200, 80, 20});
    Surface = Widgets::Result(Widgets::Box(c, {xMake + 84, 199, 70, 22}));
    Widgets::Label(c, QStringLiteral("m²"), {xMake + 158, 200, 30, 20});
    Widgets::Label(c, QStringLiteral("Hauteur d'eau"), {222, 200, 96, 20});
    He = Widgets::Result(Widgets::Box(c, {322, 199, 60, 22}));
    Widgets::Label(c, QStringLiteral("cm"), {386, 200, 30, 20});

    for (int i = 1; i <= 3; ++i) {
        connect(Nbre[size_t(i)], &QLineEdit::textChanged, this,
                [this, i] { Guarded(QStringLiteral("Nbre_Change"), [this, i] { Nbre_Change(i); }); });
        connect(Percent[size_t(i)], &QLineEdit::textChanged, this,
                [this, i] { Guarded(QStringLiteral("Percent_Change"), [this, i] { Percent_Change(i); }); });
    }
    resize(xPar + 96, 236 + menuBar()->sizeHint().height());
}

void LuMulti::ResetControls()
{
    // Design values: no names, one unit per type, nothing computed.
    for (int i = 1; i <= 3; ++i) {
        const QSignalBlocker n(Nbre[size_t(i)]), p(Percent[size_t(i)]);
        Make[size_t(i)]->clear();
        Nbre[size_t(i)]->setText(QStringLiteral("1"));
        Percent[size_t(i)]->clear();
    }
    for (int i = 0; i <= 3; ++i)
        for (QLineEdit* b : {Power[size_t(i)], Flux[size_t(i)], LuxTop[size_t(i)], LuxMid[size_t(i)],
                             LuxBot[size_t(i)], PAR[size_t(i)]})
            b->clear();
    Surface->clear();
    He->clear();
}

bool LuMulti::Open()
{
    // Each use starts from a fresh load, so nothing of an earlier or refused use is left in the boxes.
    if (IsLoaded())
        UnloadForm();
    LoadForm();
    return IsLoaded();
}

void LuMulti::Run()
{
    QPointer<LuMulti> self(this);
    Form_Activate();
    if (!self || !IsLoaded())
        return;
    RunModalWindow(*this, QStringLiteral("LuMulti"));
    if (self && IsLoaded())
        UnloadForm();
}

void LuMulti::Form_Activate()
{
    for (int i = 1; i <= 3; ++i) {
        if (!Make[size_t(i)]->text().isEmpty())
            continue;
        // A row the catalogue did not fill may still hold an earlier combination's figures: a count
        // typed there later must add nothing.
        G_MultiUnitPower[size_t(i)] = 0;
        G_MultiUnitFlux[size_t(i)] = 0;
        G_MultiUnitPpf[size_t(i)] = 0;
        if (i >= 2)
            Nbre[size_t(i)]->clear();
    }
    Nbre_Change(1);
}

void LuMulti::Nbre_Change(int index)
{
    if (TypedNumber(Nbre[size_t(index)]->text()) < 0) {
        MsgBoxLogged(QStringLiteral("Le nombre de luminaires ne peut pas être négatif."), vbExclamation,
                     windowTitle());
        Nbre[size_t(index)]->setText(QStringLiteral("1"));
        return;
    }
    double total = 0;
    for (int i = 1; i <= 3; ++i)
        total += TypedNumber(Nbre[size_t(i)]->text()) * G_MultiUnitFlux[size_t(i)];
    const QString setting = CommonSetting(ShownNumber(G_MultiRequiredFlux), total);
    if (total == 0)
        MsgBoxLogged(QStringLiteral("Il faut au moins 1 luminaire !"), vbExclamation, windowTitle());
    Percent[1]->setText(setting);
    for (int i = 2; i <= 3; ++i)
        Percent[size_t(i)]->setText(TypedNumber(Nbre[size_t(i)]->text()) != 0 ? Percent[1]->text()
                                                                              : QString());
    RecomputeMix();
}

void LuMulti::Percent_Change(int index)
{
    if (TypedNumber(Percent[size_t(index)]->text()) < 0) {
        MsgBoxLogged(QStringLiteral("La puissance ne peut pas être négative."), vbExclamation, windowTitle());
        Percent[size_t(index)]->setText(QStringLiteral("0"));
        return;
    }
    RecomputeMix();
}

void LuMulti::RecomputeMix()
{
    const double surface = TypedNumber(Surface->text()), height = TypedNumber(He->text());
    std::array<RowTexts, 3> rows;
    for (int i = 1; i <= 3; ++i) {
        const size_t k = size_t(i);
        const Unit unit{G_MultiUnitPower[k], G_MultiUnitFlux[k], G_MultiUnitPpf[k]};
        rows[k - 1] = RowValues(Percent[k]->text(), TypedNumber(Nbre[k]->text()), unit, surface, height);
        Power[k]->setText(rows[k - 1].power);
        Flux[k]->setText(rows[k - 1].flux);
        LuxTop[k]->setText(rows[k - 1].luxTop);
        LuxBot[k]->setText(rows[k - 1].luxBot);
        LuxMid[k]->setText(rows[k - 1].luxMid);
        PAR[k]->setText(rows[k - 1].par);
    }
    const RowTexts t = Totals(rows);
    Power[0]->setText(t.power);
    Flux[0]->setText(t.flux);
    LuxTop[0]->setText(t.luxTop);
    LuxMid[0]->setText(t.luxMid);
    LuxBot[0]->setText(t.luxBot);
    PAR[0]->setText(t.par);
}
