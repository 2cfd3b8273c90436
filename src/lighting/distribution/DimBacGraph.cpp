// The top view of the tank-dimension window: the tank, every ramp's lit zone with its sources, the
// distances between ramp axes and the tank's two dimensions. The view works in centimetres with the
// same scale both ways; `k` is centimetres per pixel.

#include "DimBac.h"

#include "shell/core/Numeric.h"
#include "shell/drawing/Bounded.h"
#include "shell/drawing/PictureBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

namespace {

const QColor kWalls(0, 255, 0);
const QColor kWater(0, 0, 255);
const QColor kLit(177, 177, 255);

// The vertical labels and lines sit on whole centimetres, halves to even.
double Whole(double v)
{
    return std::nearbyint(v);
}

} // namespace

void DimBac::DrawTurnedLabel(QPainter& p, double k, const QString& text, double x, double y)
{
    // (x, y) is the lower-left corner of the turned text: it reads upwards, letters' tops to the left.
    const QFontMetricsF fm(p.font());
    p.save();
    p.translate(x / k, y / k);
    p.rotate(-90);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, fm.horizontalAdvance(text) + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    p.restore();
}

void DimBac::DrawDimensionLine(QPainter& p, double k, double x, double y1, double y2, double size)
{
    auto at = [k](double cx, double cy) { return QPointF(cx / k, cy / k); };
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.drawLine(at(x, y1), at(x, y2));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(at(x, y1), at(x + size, y1 + size));
    p.drawLine(at(x, y1), at(x - size, y1 + size));
    p.drawLine(at(x, y2), at(x + size, y2 - size));
    p.drawLine(at(x, y2), at(x - size, y2 - size));
}

void DimBac::Drawgraph()
{
    if (Result.TankLength == 0 || !Graph)
        return;
    Guarded(QStringLiteral("Drawgraph"), [this] {
        const QSize size(Graph->width(), Graph->height());
        const double k =
            TankSize::ViewScale(Result.TankLength, Result.TankWidth, size.width(), size.height());
        if (!(k > 0) || !std::isfinite(k))
            return;
        Graph->Cls();
        QPainter p(&Graph->Image);
        DrawTopView(p, size);
        p.end();
        Graph->Refresh();
    });
}

void DimBac::DrawTopView(QPainter& p, QSize size)
{
    const int w = size.width(), h = size.height();
    const double L = Result.TankLength, W = Result.TankWidth;
    const double k = TankSize::ViewScale(L, W, w, h);
    if (!(k > 0) || !std::isfinite(k))
        return;
    // Only what shows in the picture is drawn: a lit zone a long height made far larger than the
    // picture costs what the picture does.
    const QRectF picture(0, 0, w, h);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    auto at = [k](double x, double y) { return QPointF(x / k, y / k); };
    auto box = [&](double x1, double y1, double x2, double y2) { return QRectF(at(x1, y1), at(x2, y2)); };
    const double cx = w * k / 2, cy = h * k / 2;

    p.fillRect(box(cx - L / 2, cy - W / 2, cx + L / 2, cy + W / 2), kWalls);
    const double f = 0.49;
    p.fillRect(box(cx - f * L, cy - f * W, cx + f * L, cy + f * W), kWater);

    const int n1 = std::clamp(RampCount1, 1, 10), n2 = std::clamp(RampCount2, 1, 10);
    const double a = Result.LitLength / 2, b = Result.LitWidth / 2, r = Result.Spread;
    auto centre = [&](int i, int j) {
        return std::pair{cx + TankSize::GridOffset(i, n1, Result.Axis1),
                         cy + TankSize::GridOffset(j, n2, Result.Axis2)};
    };
    // First pass: the lit zones, rectangles with quarter-circle corners; overlapping zones merge.
    p.setPen(Qt::NoPen);
    p.setBrush(kLit);
    for (int i = 1; i <= n1; ++i)
        for (int j = 1; j <= n2; ++j) {
            const auto [x0, y0] = centre(i, j);
            for (const auto& [dx, dy] :
                 {std::pair{-a + r, -b + r}, {a - r, -b + r}, {-a + r, b - r}, {a - r, b - r}})
                Bounded::FillEllipse(p, box(x0 + dx - r, y0 + dy - r, x0 + dx + r, y0 + dy + r), picture);
            Bounded::FillRect(p, box(x0 - a, y0 - b + r, x0 + a, y0 + b - r), picture);
            Bounded::FillRect(p, box(x0 - a + r, y0 - b, x0 + a - r, y0 + b), picture);
        }
    // Second pass: outlines and source dots, so that a neighbour's zone never hides them.
    const bool spin = Spin->isChecked();
    const int drawn = Model.DrawnCount();
    for (int i = 1; i <= n1; ++i)
        for (int j = 1; j <= n2; ++j) {
            const auto [x0, y0] = centre(i, j);
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(Qt::NoBrush);
            const QRectF tl = box(x0 - a, y0 - b, x0 - a + 2 * r, y0 - b + 2 * r);
            const QRectF tr = box(x0 + a - 2 * r, y0 - b, x0 + a, y0 - b + 2 * r);
            const QRectF bl = box(x0 - a, y0 + b - 2 * r, x0 - a + 2 * r, y0 + b);
            const QRectF br = box(x0 + a - 2 * r, y0 + b - 2 * r, x0 + a, y0 + b);
            p.drawArc(tl, 90 * 16, 90 * 16);
            p.drawArc(tr, 0, 90 * 16);
            p.drawArc(bl, 180 * 16, 90 * 16);
            p.drawArc(br, 270 * 16, 90 * 16);
            p.drawLine(at(x0 - a + r, y0 - b), at(x0 + a - r, y0 - b));
            p.drawLine(at(x0 - a + r, y0 + b), at(x0 + a - r, y0 + b));
            p.drawLine(at(x0 - a, y0 - b + r), at(x0 - a, y0 + b - r));
            p.drawLine(at(x0 + a, y0 - b + r), at(x0 + a, y0 + b - r));
            p.setBrush(kLit);
            for (int s = 0; s < drawn; ++s) {
                const TankSize::TemplateSource& src = Model.Sources[size_t(s)];
                if (src.Colour == 0)
                    continue;
                const double dx = src.X / 10.0 - Model.SrcMinX / 10.0 - Model.SourceSpanX() / 2;
                const double dy = src.Y / 10.0 - Model.SrcMinY / 10.0 - Model.SourceSpanY() / 2;
                p.drawEllipse(spin ? at(x0 + dy, y0 + dx) : at(x0 + dx, y0 + dy), 1.0, 1.0);
            }
        }

    // Dimension lines and labels, white in the window's font; text sizes in centimetres.
    const QFontMetricsF fm(p.font());
    auto textW = [&](const QString& t) { return fm.horizontalAdvance(t) * k; };
    const double textH = fm.height() * k;
    const double hh = textH / 2;
    p.setPen(QPen(Qt::white, 1));
    // A turned label stands a quarter of a line clear of its dimension line, on whole centimetres
    // rounded away from the line: the line never runs along or through its letters.
    const double clear = hh / 2;
    const QString t2 = E[2]->text() + QStringLiteral(" cm");
    const double rightLine = Whole(cx + L / 2 + textH);
    for (int j = 1; j < n2; ++j) {
        const double yk = Result.Axis2 * (j - 1 - (n2 - 1) / 2.0);
        DrawTurnedLabel(p, k, t2, std::ceil(rightLine + clear),
                        Whole(cy - yk - Result.Axis2 / 2 + textW(t2) / 2));
        DrawDimensionLine(p, k, rightLine, Whole(cy + yk), Whole(cy - yk), hh);
    }
    const QString t1 = E[1]->text() + QStringLiteral(" cm");
    auto arrowLine = [&](double x1, double x2, double y) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawLine(at(x1, y), at(x2, y));
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(at(x1, y), at(x1 + hh, y - hh / 2));
        p.drawLine(at(x1, y), at(x1 + hh, y + hh / 2));
        p.drawLine(at(x2, y), at(x2 - hh, y - hh / 2));
        p.drawLine(at(x2, y), at(x2 - hh, y + hh / 2));
    };
    auto label = [&](const QString& t, double x, double y) {
        p.setPen(Qt::white);
        p.drawText(QRectF(at(x, y), QSizeF(fm.horizontalAdvance(t) + 1, fm.height())),
                   Qt::AlignLeft | Qt::AlignTop, t);
    };
    for (int i = 1; i < n1; ++i) {
        const double xk = Result.Axis1 * (i - 1 - (n1 - 1) / 2.0);
        label(t1, cx + xk + Result.Axis1 / 2 - textW(t1) / 2, cy - W / 2 - 3 * hh);
        arrowLine(cx + xk, cx + xk + Result.Axis1, cy - W / 2 - hh);
    }
    const QString tl = Bac[1]->text() + QStringLiteral(" cm");
    label(tl, cx - textW(tl) / 2, cy + W / 2 + hh);
    arrowLine(cx - L / 2, cx + L / 2, cy + W / 2 + hh);
    const QString tw = Bac[2]->text() + QStringLiteral(" cm");
    const double leftLine = Whole(cx - L / 2 - hh);
    DrawTurnedLabel(p, k, tw, std::floor(leftLine - clear - textH), Whole(cy + textW(tw) / 2));
    DrawDimensionLine(p, k, leftLine, Whole(cy - W / 2), Whole(cy + W / 2), hh);
}
