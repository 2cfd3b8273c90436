/*
 * Shows a table of flows worked out from one measured point of a flow meter, beside a drawn
 * picture of it. The constructor builds eleven pairs of boxes and connects them, then
 * ResetControls gives the starting texts. A typed graduation goes through G_Change, which spreads
 * graduations 1 to 9 again and calls Calcul; a typed flow goes through D_Change to Calcul
 * directly. The handlers also fire on texts the program writes, so Busy is raised around such
 * writes and makes them return at once.
 */
#include "Debitmetre.h"

#include "fieldnumber.h"
#include "flowmeter.h"

#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/tool/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>

using namespace Widgets;

namespace {

// A home-made flow meter: a float in a tapered tube with its scale beside it.
QPixmap FlowMeterPicture(const QSize& size, qreal ratio)
{
    // At the screen's density `ratio`; the painter works in the label's own pixels.
    QImage image = ScreenImage(size, ratio, QColor(236, 240, 244));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    const qreal cx = w * 0.42, top = h * 0.08, bottom = h * 0.9;
    QPainterPath tube;
    tube.moveTo(cx - w * 0.16, top);
    tube.lineTo(cx + w * 0.16, top);
    tube.lineTo(cx + w * 0.06, bottom);
    tube.lineTo(cx - w * 0.06, bottom);
    tube.closeSubpath();
    p.fillPath(tube, QColor(200, 225, 245));
    p.setPen(QPen(QColor(60, 80, 100), 2));
    p.drawPath(tube);
    // Water comes in at the bottom and leaves at the top.
    p.drawLine(QPointF(cx, bottom), QPointF(cx, h * 0.97));
    p.drawLine(QPointF(cx, top), QPointF(cx, h * 0.02));
    p.setPen(QPen(Qt::black, 1));
    QFont f = p.font();
    f.setPointSizeF(7);
    p.setFont(f);
    for (int i = 1; i <= 10; ++i) {
        // Dividing by 10.5 rather than 10 keeps the tenth mark a little below the rim of the tube.
        const qreal y = bottom - (bottom - top) * i / 10.5;
        p.drawLine(QPointF(cx + w * 0.2, y), QPointF(cx + w * 0.26, y));
        p.drawText(QPointF(cx + w * 0.28, y + 4), QString::number(i));
    }
    // The float sits level with mark 4, by the same formula as the marks.
    const qreal fy = bottom - (bottom - top) * 4 / 10.5;
    p.setBrush(QColor(220, 60, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(cx, fy), w * 0.06, w * 0.06);
    // The painter has to let go of the image before the image is moved into the pixmap.
    p.end();
    return QPixmap::fromImage(std::move(image));
}

} // namespace

Debitmetre::Debitmetre() : ToolForm(QStringLiteral("Debitmetre"), QStringLiteral("Débitmètre"))
{
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);
    QFont small = sheet->font();
    small.setPointSizeF(7.5);
    sheet->setFont(small);
    Label(sheet, QStringLiteral("Graduation"), Twips(120, 0, 1000, 360));
    Label(sheet, QStringLiteral("Débit [l/h]"), Twips(1200, 0, 1000, 360));
    for (int i = 0; i <= 10; ++i) {
        // The measured point stands apart at the top; below it the graduations run down from 10 at
        // 840 twips to 1 at 840 + 9 × 360 = 4080.
        const int top = i == 0 ? 360 : 840 + (10 - i) * 360;
        const bool editable = i == 0 || i == 10;
        G[i] = editable ? Input(Box(sheet, Twips(240, top, 500, 360), Qt::AlignHCenter))
                        : Result(Box(sheet, Twips(240, top, 500, 360), Qt::AlignHCenter));
        D[i] = i == 0 ? Input(Box(sheet, Twips(1200, top, 800, 360)))
                      : Result(Box(sheet, Twips(1200, top, 800, 360)));
        connect(G[i], &QLineEdit::textChanged, this, [this, i] { G_Change(i); });
        connect(D[i], &QLineEdit::textChanged, this, [this, i] { D_Change(i); });
    }
    setTabOrder(G[0], D[0]);
    setTabOrder(D[0], G[10]);
    Picture1 = new QLabel(sheet);
    Picture1->setGeometry(Twips(2280, 240, 3015, 4335));
    Picture1->setPixmap(FlowMeterPicture(Picture1->size(), Picture1->devicePixelRatioF()));

    const QRect client = Twips(0, 0, 5355, 4680);
    FixPageSize(*sheet, client.size());
    ResetControls();
}

void Debitmetre::ResetControls()
{
    // Raised so that filling the boxes does not start G_Change or D_Change on a half-filled table.
    Busy = true;
    for (int i = 0; i <= 10; ++i) {
        G[i]->setText(i == 0 ? QString() : QString::number(i));
        D[i]->clear();
    }
    Busy = false;
}

void Debitmetre::D_Change(int index)
{
    if (Busy)
        return;
    Guarded(QStringLiteral("D_Change"), [&] {
        FilterNumericInput(Busy, D[index]);
        // The flows are scaled from the measured graduation, so with 0 there the cursor is sent to
        // that box and nothing is computed.
        if (TypedNumber(G[0]->text()) == 0) {
            G[0]->setFocus();
            MsgBoxLogged(QStringLiteral("La graduation ne peut pas être nulle"), vbExclamation,
                         windowTitle());
        } else {
            Calcul();
        }
    });
}

void Debitmetre::G_Change(int index)
{
    if (Busy)
        return;
    Guarded(QStringLiteral("G_Change"), [&] {
        FilterNumericInput(Busy, G[index]);
        // Without Busy these nine writes would call G_Change again from inside itself.
        Busy = true;
        const double top = TypedNumber(G[10]->text());
        for (int i = 1; i <= 9; ++i)
            G[i]->setText(Construction::Finite(top) ? Str(FlowMeter::Graduation(i, top))
                                                    : QStringLiteral("?"));
        Busy = false;
        if (TypedNumber(G[0]->text()) != 0)
            Calcul();
    });
}

void Debitmetre::Calcul()
{
    Busy = true;
    RunReported(
        this, QStringLiteral("Calcul dans Debitmetre"),
        [&] {
            const double d0 = TypedNumber(D[0]->text());
            const double g0 = TypedNumber(G[0]->text());
            for (int i = 1; i <= 10; ++i) {
                const double g = TypedNumber(G[i]->text());
                // A number that is not finite in the measured point leaves all ten rows without a
                // flow; one in G[i] affects its own row only.
                const bool known =
                    Construction::Finite(d0) && Construction::Finite(g0) && Construction::Finite(g);
                D[i]->setText(FlowMeter::FlowText(known ? FlowMeter::FlowAt(d0, g, g0) : std::nullopt));
            }
        },
        [this] { Busy = false; });
    Busy = false;
}
