#include "AnglePower.h"

#include "rampPower.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/Settings.h"
#include "shell/errors/Capture.h"
#include "shell/platform/DialogHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <cmath>

using namespace Distribution;

namespace {

QLineEdit* Field(QWidget* parent, int x, int y, int w, const char* design = "")
{
    auto* box = new QLineEdit(QString::fromUtf8(design), parent);
    box->setGeometry(x, y, w, 21);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QLabel* Text(QWidget* parent, const QString& text, int x, int y, int w)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, w, 21);
    return label;
}

} // namespace

AnglePower::AnglePower(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AnglePower"));
    setWindowTitle(QStringLiteral("Angle Power"));
    setModal(true);
    auto* bar = new QMenuBar(this);
    Host = bar->addAction(QStringLiteral("Héberger"));
    connect(Host, &QAction::triggered, this, [this] { Host_Click(); });
    const int top = bar->sizeHint().height() + 6;

    KR = Field(this, 10, top, 40);
    Text(this, QStringLiteral("Rampes à"), 56, top, 62)->setAlignment(Qt::AlignCenter);
    Percent = Field(this, 120, top, 44);
    Text(this, QStringLiteral("%"), 168, top, 20);
    for (QLineEdit* locked : {KR, Percent}) {
        locked->setReadOnly(true);
        locked->setAlignment(Qt::AlignCenter);
    }

    Cursor = new QScrollBar(Qt::Vertical, this);
    Cursor->setGeometry(14, top + 30, 18, 128);
    Cursor->setRange(0, 100);
    Cursor->setSingleStep(1);
    Cursor->setPageStep(10);
    Cursor->setValue(0);

    const int luxX = 150, parX = 256, rowY = top + 56;
    Text(this, QStringLiteral("Eclairement [Lux]"), luxX - 6, top + 30, 110)->setAlignment(Qt::AlignCenter);
    Text(this, QStringLiteral("PAR [µE/m².s]"), parX, top + 30, 110)->setAlignment(Qt::AlignCenter);
    const QStringList rows = {QStringLiteral("A la surface"), QStringLiteral("Sous la surface"),
                              QStringLiteral("Au milieu"), QStringLiteral("Dans le fond")};
    for (int k = 0; k < 4; ++k) {
        const int y = rowY + 26 * k;
        Text(this, rows[k], 42, y, 104);
        Lux[size_t(k)] = Field(this, luxX, y, 100);
        PAR[size_t(k)] = Field(this, parX, y, 100);
        Lux[size_t(k)]->setEnabled(false);
        PAR[size_t(k)]->setEnabled(false);
    }

    const int y1 = rowY + 4 * 26 + 14, y2 = y1 + 26;
    Text(this, QStringLiteral("Hauteur d'eau"), 10, y1, 110);
    Heau = Field(this, 124, y1, 52, "0");
    Text(this, QStringLiteral("cm"), 180, y1, 30);
    Text(this, QStringLiteral("Superficie du bac"), 10, y2, 110);
    Stot = Field(this, 124, y2, 52, "0");
    Text(this, QStringLiteral("éclairée"), 184, y2, 60)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Secl = Field(this, 248, y2, 52, "0");
    Text(this, QStringLiteral("m²"), 304, y2, 30);
    setFixedSize(parX + 110 + 6, y2 + 21 + 12);

    connect(Cursor, &QScrollBar::valueChanged, this, [this] { Cursor_Change(); });
    connect(Percent, &QLineEdit::textChanged, this, [this] { Percent_Change(); });
}

void AnglePower::Form_Load()
{
    setWindowTitle(QStringLiteral("Angle Power - ") + LauncherCaption());
}

void AnglePower::Form_Activate()
{
    const PowerLight handed = ParsePowerLight(G_PowerLight);
    int value = 0;
    // A power the slider cannot show (not a number, below 0 or beyond its largest maximum) is
    // shown at the nearest end rather than failing the dialog.
    if (handed.hasSlash && std::isfinite(handed.power)) {
        PowerPercent = static_cast<float>(std::clamp(handed.power, 0.0, double(kLargestMax)));
        if (PowerPercent > Cursor->maximum())
            Cursor->setMaximum(static_cast<int>(-Int(-PowerPercent / 10.0) * 10));
        value = static_cast<int>(CLng(Cursor->maximum() - double(PowerPercent)));
    }
    const int before = computations_;
    const int held = Cursor->value();
    Cursor->setValue(value);
    // The same position raises no change: the figures are computed all the same.
    if (Cursor->value() == held)
        Cursor_Change();
    if (computations_ == before)
        Percent_Change();
}

void AnglePower::Cursor_Change()
{
    Percent->setText(Str(Cursor->maximum() - Cursor->value()).trimmed());
}

void AnglePower::Percent_Change()
{
    ++computations_;
    PowerPercent = static_cast<float>(ValOrNaN(Percent->text()));
    const PowerFigures f =
        RampPowerFigures(PowerPercent, ValOrNaN(KR->text()), ValOrNaN(Secl->text()), ValOrNaN(Stot->text()),
                         ValOrNaN(Heau->text()), ValOrNaN(G_LumFlux), ValOrNaN(G_LumPPF));
    LightPercent = static_cast<float>(f.lightPercent);
    for (size_t k = 0; k < 4; ++k) {
        Lux[k]->setText(f.lux[k]);
        PAR[k]->setText(f.par[k]);
    }
}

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
    Form_Activate();
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = QStringLiteral("AnglePower");
    call.title = windowTitle();
    call.window = this;
    RunDialog(call, [this]() -> QVariant { return exec(); });
    Form_Unload();
}
