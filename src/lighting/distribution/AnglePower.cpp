/*
 * Modal dialog that sets the power of the ramps with a slider and shows the resulting lux and PAR
 * at four depths. The power comes in and goes out through the global G_PowerLight: Form_Activate
 * reads it into the slider and Form_Unload writes it back with the matching light percentage. In
 * between, a slider move makes Cursor_Change write the Percent box, and that box's change signal
 * runs Percent_Change, which does the calculation. ShowModal keeps these steps in order.
 */
#include "AnglePower.h"

#include "rampPower.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/Settings.h"
#include "shell/errors/Capture.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <cmath>

using namespace Distribution;

namespace {

} // namespace

AnglePower::AnglePower(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AnglePower"));
    setWindowTitle(QStringLiteral("Angle Power"));
    setModal(true);
    auto* bar = new QMenuBar(this);
    Host = bar->addAction(QStringLiteral("Héberger"));
    connect(Host, &QAction::triggered, this, [this] { Host_Click(); });
    // The menu bar is in no layout, so everything below is shifted by its height to leave it room.
    const int top = bar->sizeHint().height() + 6;

    KR = Widgets::Box(this, {10, top, 40, 21});
    Widgets::Label(this, QStringLiteral("Rampes à"), {56, top, 62, 21}, Qt::AlignCenter);
    Percent = Widgets::Box(this, {120, top, 44, 21});
    Widgets::Label(this, QStringLiteral("%"), {168, top, 20, 21});
    // Read-only stops typing but not setText, whose change signal still drives the calculation
    // from Percent.
    for (QLineEdit* locked : {KR, Percent}) {
        locked->setReadOnly(true);
        locked->setAlignment(Qt::AlignCenter);
    }

    Cursor = new QScrollBar(Qt::Vertical, this);
    Cursor->setGeometry(14, top + 30, 18, 128);
    // A vertical scroll bar has its minimum at the top, so the position runs against the power: 0
    // is full power and the maximum is 0 %.
    Cursor->setRange(0, 100);
    Cursor->setSingleStep(1);
    Cursor->setPageStep(10);
    Cursor->setValue(0);

    const int luxX = 150, parX = 256, rowY = top + 56;
    Widgets::Label(this, QStringLiteral("Eclairement [Lux]"), {luxX - 6, top + 30, 110, 21}, Qt::AlignCenter);
    Widgets::Label(this, QStringLiteral("PAR [µE/m².s]"), {parX, top + 30, 110, 21}, Qt::AlignCenter);
    const QStringList rows = {QStringLiteral("A la surface"), QStringLiteral("Sous la surface"),
                              QStringLiteral("Au milieu"), QStringLiteral("Dans le fond")};
    // Row k shows entry k of the lux and PAR arrays filled in Percent_Change, so the order of the
    // labels must follow the order of the figures.
    for (int k = 0; k < 4; ++k) {
        const int y = rowY + 26 * k;
        Widgets::Label(this, rows[k], {42, y, 104, 21});
        Lux[size_t(k)] = Widgets::Box(this, {luxX, y, 100, 21});
        PAR[size_t(k)] = Widgets::Box(this, {parX, y, 100, 21});
        Lux[size_t(k)]->setEnabled(false);
        PAR[size_t(k)]->setEnabled(false);
    }

    const int y1 = rowY + 4 * 26 + 14, y2 = y1 + 26;
    Widgets::Label(this, QStringLiteral("Hauteur d'eau"), {10, y1, 110, 21});
    Heau = Widgets::Box(this, {124, y1, 52, 21});
    Heau->setText(QStringLiteral("0"));
    Widgets::Label(this, QStringLiteral("cm"), {180, y1, 30, 21});
    Widgets::Label(this, QStringLiteral("Superficie du bac"), {10, y2, 110, 21});
    Stot = Widgets::Box(this, {124, y2, 52, 21});
    Stot->setText(QStringLiteral("0"));
    Widgets::Label(this, QStringLiteral("éclairée"), {184, y2, 60, 21}, Qt::AlignRight | Qt::AlignVCenter);
    Secl = Widgets::Box(this, {248, y2, 52, 21});
    Secl->setText(QStringLiteral("0"));
    Widgets::Label(this, QStringLiteral("m²"), {304, y2, 30, 21});
    setFixedSize(parX + 110 + 6, y2 + 21 + 12);

    // Connected last so that filling the boxes above starts no calculation. The water height and
    // surface boxes have no connection here: their new contents count from the next
    // Percent_Change.
    connect(Cursor, &QScrollBar::valueChanged, this, [this] { Cursor_Change(); });
    connect(Percent, &QLineEdit::textChanged, this, [this] { Percent_Change(); });
}

// ShowModal does not call this, yet passes on the window title, so loading has to come first for
// the caption to be complete.
void AnglePower::Form_Load()
{
    setWindowTitle(QStringLiteral("Angle Power - ") + LauncherCaption());
}

// Turns the handed power into a slider position. For 123 the maximum grows to 130 and the position
// is 130 - 123 = 7; for 60 with the maximum at 100 it is 40. Without a slash or a finite power the
// slider goes to 0, its full power end.
void AnglePower::Form_Activate()
{
    const PowerLight handed = ParsePowerLight(G_PowerLight);
    int value = 0;
    // A power the slider cannot show (not a number, below 0 or beyond its largest maximum) is
    // shown at the nearest end rather than failing the dialog.
    if (handed.hasSlash && std::isfinite(handed.power)) {
        PowerPercent = static_cast<float>(std::clamp(handed.power, 0.0, double(kLargestMax)));
        // Rounds up to the next multiple of ten. It must come before the position is worked out,
        // which is measured from the maximum, and it only ever widens the range.
        if (PowerPercent > Cursor->maximum())
            Cursor->setMaximum(static_cast<int>(-Int(-PowerPercent / 10.0) * 10));
        // The slider holds whole steps, so 62.5 becomes position 38 and is then shown and computed
        // as 62.
        value = static_cast<int>(CLng(Cursor->maximum() - double(PowerPercent)));
    }
    // Qt signals only real changes, so the counter tells whether the slider and text signals have
    // led to a calculation.
    const int before = computations_;
    const int held = Cursor->value();
    Cursor->setValue(value);
    // The same position raises no change: the figures are computed all the same.
    if (Cursor->value() == held)
        Cursor_Change();
    // Reached when the Percent text came out the same and raised no signal either; the other
    // inputs may still have changed.
    if (computations_ == before)
        Percent_Change();
}

void AnglePower::Cursor_Change()
{
    // Reverses the slider's direction: position 40 of 100 writes "60".
    Percent->setText(Str(Cursor->maximum() - Cursor->value()).trimmed());
}

void AnglePower::Percent_Change()
{
    ++computations_;
    // Read back from the box, so the power kept for Form_Unload is the one displayed.
    PowerPercent = static_cast<float>(TypedNumber(Percent->text()));
    const PowerFigures f = RampPowerFigures(PowerPercent, TypedNumber(KR->text()), TypedNumber(Secl->text()),
                                            TypedNumber(Stot->text()), TypedNumber(Heau->text()),
                                            ValOrNaN(G_LumFlux), ValOrNaN(G_LumPPF));
    LightPercent = static_cast<float>(f.lightPercent);
    for (size_t k = 0; k < 4; ++k) {
        Lux[k]->setText(f.lux[k]);
        PAR[k]->setText(f.par[k]);
    }
}

// Writes the last computed pair in the form Form_Activate reads, so the next opening starts from
// this power.
void AnglePower::Form_Unload()
{
    // The percentages come from the slider's digits: always finite.
    G_PowerLight = PowerLightText(PowerPercent, LightPercent);
}

void AnglePower::Host_Click()
{
    Shelter(this);
    // Back from the hosting dialogs the dialog is active again.
    Form_Activate();
}

void AnglePower::ShowModal()
{
    // Filled before the call so that whoever handles the dialog finds current figures in it.
    Form_Activate();
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = QStringLiteral("AnglePower");
    call.title = windowTitle();
    call.window = this;
    RunDialog(call, [this]() -> QVariant { return exec(); });
    // Runs whatever way the dialog was closed; its result is not looked at, so the power is handed
    // back in each case.
    Form_Unload();
}
