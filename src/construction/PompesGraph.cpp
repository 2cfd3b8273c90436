// The pump curve graph under the list of "Pompes de remontée".

#include "Pompes.h"
#include "pumpgraph.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/drawing/ScreenImage.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>

using namespace Pumps;

// Guarded wraps the whole drawing, so a failure inside is handled there under the name List_Click.
void Pompes::List_Click()
{
    Guarded(QStringLiteral("List_Click"), [this] { DrawGraph(); });
}

// Paints into an image of its own and hands it to the box only at the end, so an early return
// leaves the previous picture untouched. The pipe and the height are read from the boxes at each
// call, but the volume in the labels is LastVolume, the one the last selection used.
void Pompes::DrawGraph()
{
    std::vector<int> pumps;
    // Each row carries its pump's index in PumpTable, so the list and the table must come from the
    // same load.
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->isSelected())
            pumps.push_back(List->item(i)->data(Qt::UserRole).toInt());
    const GraphExtents ext = ExtentsOf(PumpTable, pumps);
    // A zero extent would divide by zero in the scales below; the negated test also turns away a
    // NaN head.
    if (ext.W == 0 || !(ext.H > 0))
        return; // nothing selected: the last drawing stays
    ++drawings_;
    const double H = ext.H, W = ext.W;
    // At the screen's density; the drawing works in the box's own pixels.
    QImage image = ScreenImage(*Graph, Graph->BackColor, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setFont(Graph->font());
    const QFontMetricsF fm(p.font());
    const double wpx = Graph->width(), hpx = Graph->height();
    // Margins one "9.999" wide and one digit high on every side, in the final scale.
    const double tw = fm.horizontalAdvance(QStringLiteral("9.999")), th = fm.height();
    // With W = 10, tw = 30 and wpx = 600, SW is 10 / 0.9 = 11.11, sx is 54 pixels per flow unit
    // and MX * sx gives back the 30 pixel margin. The picture must be wider than 2 tw and higher
    // than 2 th.
    const double SW = W / (1 - 2 * tw / wpx), SH = H / (1 - 2 * th / hpx);
    const double MX = tw * SW / wpx, MY = th * SH / hpx;
    const double sx = wpx / SW, sy = hpx / SH;
    // Far outside the picture is as good as just outside it, and keeps the painter's numbers sane.
    auto at = [&](double q, double h) {
        // Pixel rows count downwards, so the head is subtracted: head 0 lands th above the bottom
        // edge and H lands th below the top.
        return QPointF(qBound(-1e5, (MX + q) * sx, 1e5), qBound(-1e5, (SH - MY - h) * sy, 1e5));
    };
    auto pen = [&](const QColor& colour, double width) {
        p.setPen(WholePixelPen(colour, width, image.devicePixelRatio()));
    };
    // Points that are not finite are dropped and their neighbours joined directly.
    auto chain = [&](const std::vector<QPointF>& points) {
        QPolygonF poly;
        for (const QPointF& pt : points)
            if (std::isfinite(pt.x()) && std::isfinite(pt.y()))
                poly << at(pt.x(), pt.y());
        p.drawPolyline(poly);
    };

    const QColor gridGrey(200, 200, 200);
    const std::vector<double> flows = GridFlows(W), heads = GridHeads(H);
    for (double x : flows) {
        pen(x == 0 ? Qt::black : gridGrey, 1);
        p.drawLine(at(x, 0), at(x, H));
    }
    for (double h : heads) {
        pen(h == 0 ? Qt::black : gridGrey, 1);
        p.drawLine(at(0, h), at(W, h));
    }
    pen(Qt::black, 1);
    for (double x : flows) {
        const QString t = FlowNumber(x);
        const QPointF pt = at(x, 0);
        // drawText wants the baseline, so adding the ascent puts the top of the number on the
        // axis, within the bottom margin.
        p.drawText(QPointF(pt.x() - fm.horizontalAdvance(t) / 2, pt.y() + fm.ascent()), t);
    }
    for (double h : heads) {
        const QString t = HeadNumber(h);
        p.drawText(QPointF(0, at(0, h).y() - th / 2 + fm.ascent()), t);
    }

    const Piping piping{Num(KD[0]), Num(KLtot[0])};
    const double height = Num(KH);
    const std::vector<QPointF> pipe = PipingPoints(piping, height, W);
    pen(QColor(0, 0, 255), 2);
    chain(pipe);
    // Anchored to the last pipe point, which needs a non-empty curve. An end above the picture
    // falls back to the top edge, and the next limit keeps room for three lines of text.
    QPointF legend = at(pipe.back().x(), pipe.back().y());
    if (!std::isfinite(legend.y()) || legend.y() < 0)
        legend.setY(0);
    legend.setY(qMin(legend.y(), hpx - 3 * fm.lineSpacing()));
    // The legend starts at the right end of the plot, but stays inside the picture to be read.
    legend.setX(qMin(legend.x(), wpx - fm.horizontalAdvance(QStringLiteral("Hauteur à remonter")) - 2));
    p.drawText(QPointF(legend.x(), legend.y() + fm.ascent()), QStringLiteral("Hauteur à remonter"));
    p.drawText(QPointF(legend.x(), legend.y() + fm.lineSpacing() + fm.ascent()),
               QStringLiteral("+ perte de charge"));
    pen(QColor(255, 0, 0), 1);
    p.drawText(QPointF(legend.x(), legend.y() + 2 * fm.lineSpacing() + fm.ascent()),
               QStringLiteral("Courbe de la pompe"));

    const bool reducedMode = Match[1]->isChecked();
    auto label = [&](const QString& text, const QPointF& point, bool above) {
        QPointF pt = at(point.x(), point.y());
        // The white box reaches 10 flow units left of the text and 20 right of it, turned into
        // pixels by sx. The left limit is applied last, so it wins when the text is too wide to
        // satisfy both.
        const double w = fm.horizontalAdvance(text), h = fm.height();
        // A label near the right edge moves left so that it can be read whole.
        pt.setX(qMax(10 * sx, qMin(pt.x(), wpx - w - 20 * sx - 2)));
        const double top = above ? pt.y() - h : pt.y();
        pen(Qt::black, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(pt.x() - 10 * sx, top, w + 30 * sx, h));
        p.setBrush(Qt::NoBrush);
        p.drawText(QPointF(pt.x(), top + fm.ascent()), text);
    };
    for (int d : pumps) {
        const PumpEntry& pump = PumpTable[d];
        // In reduced mode the full-power curve is thin, leaving the thick line to the reduced
        // curve.
        pen(QColor(255, 0, 0), reducedMode ? 1 : 2);
        chain(CurvePoints(pump));
        pen(QColor(0, 170, 0), 1);
        chain(EfficiencyPoints(pump, H, ext.E));
        // No label is drawn when the curves give no operating point. Full-power labels sit above
        // their point and reduced ones below, which keeps the two apart when the points are close.
        if (const auto op = OperatingPoint(pump, pump.ShutOffHead, piping, height))
            label(FullPowerLabel(pump, op->x(), op->y(), LastVolume), *op, true);
        if (!reducedMode)
            continue;
        const double s = pump.Setting;
        if (!(s > 0))
            continue;
        // The scaled curve is read back from entry 0, which each pump overwrites, so it must be
        // drawn and labelled before the next pass.
        ScalePumpCurve(PumpTable, d, s);
        const PumpEntry& scaled = PumpTable[0];
        // At a setting of 1 the curve would repeat the full-power one, and a pump that cannot
        // exceed the height at zero flow gets no reduced curve.
        if (s < 1 && scaled.ShutOffHead > height) {
            pen(QColor(255, 0, 0), 2);
            chain(CurvePoints(scaled));
        }
        if (const auto op = OperatingPoint(scaled, pump.ShutOffHead, piping, height))
            label(ReducedLabel(pump, s, op->x(), op->y(), LastVolume), *op, false);
    }
    p.end();
    Graph->Image = image;
    Graph->update();
}
