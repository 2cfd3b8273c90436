/*
 * Recomputes the whole reverse-osmosis sheet from its six input boxes whenever the text of one
 * changes. Calcul reads the boxes, hands the numbers to Osmosis::Compute, colours the input at
 * fault and, only when there is a result, fills the result boxes and redraws the quality bar.
 * marker_ holds the bar's last marker position for MarkerAt. ResetControls restores the design
 * texts with signals blocked, so AfterParameters has to call Calcul before the sheet shows
 * results.
 */
#include "Osmo.h"

#include "osmosis.h"
#include "shell/core/Numeric.h"
#include "shell/drawing/PictureBox.h"

#include "shell/formulas/Colour.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/tool/Widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

namespace {

const QColor kInput(255, 255, 255);
const QColor kRefused(255, 0, 0);

using Widgets::SetBack;

} // namespace

Osmo::Osmo() : ToolForm(QStringLiteral("Osmo"), QStringLiteral("Osmoseur"))
{
    // The bar's marker, kept between keys and used later, follows the whole number typed.
    TypingKept::Keep(this, marker_);
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);

    // Left edges in pixels of the caption, box and unit columns; a box 60 wide ends at 190, which
    // leaves 6 before the unit at 196.
    const int xl = 10, xb = 130, xu = 196;
    Widgets::Label(sheet, QStringLiteral("Débit nominal"), {xl, 12, 118, 22});
    GPD = Widgets::Box(sheet, QStringLiteral("GPD"), {xb, 12, 60, 22});
    Widgets::Label(sheet, QStringLiteral("GPD"), {xu, 12, 120, 22});
    Widgets::Label(sheet, QStringLiteral("Pression"), {xl, 42, 118, 22});
    P = Widgets::Box(sheet, QStringLiteral("P"), {xb, 42, 60, 22});
    Widgets::Label(sheet, QStringLiteral("bar"), {xu, 42, 120, 22});
    Widgets::Label(sheet, QStringLiteral("Température"), {xl, 72, 118, 22});
    T = Widgets::Box(sheet, QStringLiteral("T"), {xb, 72, 60, 22});
    Widgets::Label(sheet, QStringLiteral("°C"), {xu, 72, 120, 22});
    Widgets::Label(sheet, QStringLiteral("Débit réel"), {xl, 102, 118, 22});
    Qgj = Widgets::Result(Widgets::Box(sheet, QStringLiteral("Qgj"), {xb, 102, 60, 22}));
    Widgets::Label(sheet, QStringLiteral("Gallons par jour"), {xu, 102, 120, 22});
    Qlh = Widgets::Result(Widgets::Box(sheet, QStringLiteral("Qlh"), {xb, 128, 60, 22}));
    Widgets::Label(sheet, QStringLiteral("Litres par heure"), {xu, 128, 120, 22});
    Widgets::Label(sheet, QStringLiteral("Taux de rétention"), {xl, 158, 118, 22});
    Ret = Widgets::Result(Widgets::Box(sheet, QStringLiteral("Ret"), {xb, 158, 60, 22}));
    Widgets::Label(sheet, QStringLiteral("%"), {xu, 158, 20, 22});
    Widgets::Label(sheet, QStringLiteral("R/O"), {xl, 188, 118, 22});
    RO = Widgets::Box(sheet, QStringLiteral("RO"), {xb, 188, 60, 22});
    Widgets::Label(sheet, QStringLiteral("Restricteur"), {xu + 20, 188, 80, 22});
    Restr = Widgets::Result(Widgets::Box(sheet, QStringLiteral("Restr"), {xu + 100, 188, 60, 22}));
    Widgets::Label(sheet, QStringLiteral("ml/min"), {xu + 166, 188, 60, 22});

    auto* membrane = new QGroupBox(QStringLiteral("Membrane"), sheet);
    membrane->setGeometry(340, 6, 300, 90);
    Widgets::Label(membrane, QStringLiteral("TDS entrée"), {10, 22, 80, 22});
    TDSin = Widgets::Box(membrane, QStringLiteral("TDSin"), {92, 22, 60, 22});
    Legend = new PictureBox(membrane);
    Legend->BackColor = Qt::white;
    Legend->setGeometry(160, 24, 130, 18);
    Widgets::Label(membrane, QStringLiteral("TDS sortie"), {10, 56, 80, 22});
    TDSout = Widgets::Box(membrane, QStringLiteral("TDSout"), {92, 56, 60, 22});
    Widgets::Label(membrane, QStringLiteral("Qualité"), {160, 56, 60, 22});
    Quality = Widgets::Result(Widgets::Box(membrane, QStringLiteral("Quality"), {214, 56, 60, 22}));
    // Narrowed from 60 so that the box ends at 214 + 50 = 264; at full width it would reach 274
    // and overlap the percent label at 268.
    Quality->setFixedWidth(50);
    Widgets::Label(membrane, QStringLiteral("%"), {268, 56, 20, 22});

    // Only inputs are connected. Calcul writes the result boxes itself, so connecting one of those
    // would make it call itself again.
    for (QLineEdit* input : {GPD, P, T, RO, TDSin, TDSout})
        connect(input, &QLineEdit::textChanged, this, [this] { Calcul(); });

    // The group box ends at 340 + 300 = 640 and the lowest row at 188 + 22 = 210, so this size
    // leaves 12 pixels to the right and below.
    FixPageSize(*sheet, QSize(652, 222));
    ResetControls();
}

void Osmo::ResetControls()
{
    // Each opening starts from the design texts; their results come with the load's Calcul.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    // The search is recursive, so it also finds the boxes inside the Membrane group. Without the
    // blockers each setText below would run Calcul on a half-filled sheet; they release the
    // signals when the function returns.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        quiet.push_back(std::make_unique<QSignalBlocker>(box));
    GPD->setText(QStringLiteral("50"));
    P->setText(QStringLiteral("3.45"));
    T->setText(QStringLiteral("25"));
    RO->setText(QStringLiteral("4"));
    for (QLineEdit* box : {Qgj, Qlh, Ret, Restr, TDSin, TDSout, Quality})
        box->clear();
    for (QLineEdit* input : {GPD, P, T})
        SetBack(input, kInput);
    Legend->Cls();
    marker_.reset();
}

void Osmo::AfterParameters()
{
    Calcul();
}

void Osmo::Calcul()
{
    // TDSin and TDSout take no part in the fault test, nor does RO, so those boxes never turn red
    // here.
    Guarded(QStringLiteral("Calcul"), [this] {
        const auto r = Osmosis::Compute(TypedNumber(GPD->text()), TypedNumber(P->text()),
                                        TypedNumber(T->text()), TypedNumber(RO->text()),
                                        TypedNumber(TDSin->text()), TypedNumber(TDSout->text()));
        // The input at fault turns red; the results stay those of the last sound inputs.
        const Osmosis::Fault fault =
            Osmosis::InputAtFault(TypedNumber(GPD->text()), TypedNumber(P->text()), TypedNumber(T->text()));
        // Colours are set before the early return, otherwise a refused input would not be marked.
        // A fault holds one value, so at most one box is red, and a corrected box goes back to
        // white.
        SetBack(GPD, fault == Osmosis::Fault::Rating ? kRefused : kInput);
        SetBack(P, fault == Osmosis::Fault::Pressure ? kRefused : kInput);
        SetBack(T, fault == Osmosis::Fault::Temperature ? kRefused : kInput);
        if (!r)
            return;
        Qgj->setText(r->qgj);
        Qlh->setText(r->qlh);
        Ret->setText(r->ret);
        Restr->setText(r->restr);
        Quality->setText(r->quality);
        DrawBar(r->marker);
    });
}

void Osmo::DrawBar(std::optional<double> marker)
{
    // Stored before drawing and also when empty, so MarkerAt stops reporting a marker that the new
    // bar no longer has.
    marker_ = marker;
    Legend->Cls();
    QPainter p(&Legend->Image);
    const double w = Legend->width();
    const double h = Legend->height();
    // One strip per hue from 0 to 119. On the 130-pixel bar a strip is about 1.08 pixels wide, and
    // the extra half pixel below makes neighbours overlap instead of leaving gaps.
    const double b = w / 120;
    for (int i = 0; i < 120; ++i)
        p.fillRect(QRectF(b * i, 0, b + 0.5, h), QColor::fromRgb(ColourToRgb(HsvToRgb(i, 100, 100))));
    if (marker) {
        // A marker far off the bar is clipped by the picture, as the box would clip it.
        const double left = std::clamp((*marker - 0.01) * w, -w, 2 * w);
        // The marker covers 2 % of the width: at 0.5 on 130 pixels it runs from 63.7 to 66.3. At
        // 50 both edges clamp to 260, so nothing shows.
        const double right = std::clamp((*marker + 0.01) * w, -w, 2 * w);
        p.fillRect(QRectF(left, 0, right - left, h), Qt::black);
    }
    p.end();
    Legend->update();
}
