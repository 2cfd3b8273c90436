/*
 * Draws two marks on a PictureBox, placed in its user units. The label is painted upright into a
 * small buffer, then copied a quarter turn round into the picture; the dimension line is five
 * calls of PictureBox::Line.
 */
#include "shell/drawing/Annotations.h"

#include "shell/drawing/PictureBox.h"
#include "shell/drawing/ScreenImage.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace Annotations {

void DrawUpwardLabel(PictureBox& picture, const QString& text, double x, double y, const QColor& colour,
                     const QFont& font)
{
    if (picture.Image.isNull())
        picture.Cls();
    const QFontMetrics m(font);
    const int tw = m.horizontalAdvance(text);
    const int th = m.height();
    // At the picture's density, so that the turned text is as sharp as the upright one.
    QImage buffer = ScreenImage(QSize(tw + 1, th + 1), picture.Image.devicePixelRatio(), picture.BackColor,
                                QImage::Format_ARGB32_Premultiplied);
    {
        QPainter b(&buffer);
        b.setFont(font);
        b.setPen(colour);
        b.drawText(0, m.ascent(), text);
    }
    // Once turned, the text is th wide and tw tall. With x at pixel 100, y at pixel 50, tw 40 and
    // th 12, the origin is (88, 70): the label spans columns 88 to 100 and rows 70 up to 30.
    const double px = x * picture.PixelsPerUnitX() - th;
    const double py = y * picture.PixelsPerUnitY() + tw / 2.0;
    if (!std::isfinite(px) || !std::isfinite(py) || std::abs(px) > 1e6 || std::abs(py) > 1e6)
        return;
    // Buffer pixel (i, j) lands on (px + j, py − i): a quarter turn anticlockwise.
    auto draw = [&](QPainter& p) {
        p.save();
        p.translate(std::nearbyint(px), std::nearbyint(py));
        p.rotate(-90);
        p.drawImage(0, 0, buffer);
        p.restore();
    };
    // A QImage takes one painter at a time, so an open batch must do the drawing itself.
    if (QPainter* open = picture.ActivePainter()) {
        draw(*open);
        return;
    }
    QPainter p(&picture.Image);
    draw(p);
}

void DrawDimensionLine(PictureBox& picture, double y1, double y2, const QColor& colour)
{
    const double yb = std::max(y1, y2), yt = std::min(y1, y2);
    // With a ScaleWidth of 100, a is 2 and x is 98; y grows downwards, so the lower head's strokes
    // rise to yb − 2.
    const double a = 0.02 * picture.ScaleWidth;
    const double x = picture.ScaleWidth - a;
    picture.Line(x, yb, x, yt, colour, Qt::DotLine);
    picture.Line(x, yb, x - a / 2, yb - a, colour);
    picture.Line(x, yb, x + a / 2, yb - a, colour);
    picture.Line(x, yt, x - a / 2, yt + a, colour);
    picture.Line(x, yt, x + a / 2, yt + a, colour);
}

} // namespace Annotations
