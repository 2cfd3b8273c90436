/*
 * Paints the corrosive-hazard sign in code, back to front: the white diamond first, then the black
 * drop and bar.
 */
#include "Pictograms.h"

#include <QPainter>
#include <QPainterPath>

QPixmap CorrosivePictogram()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF diamond({{16, 1}, {31, 16}, {16, 31}, {1, 16}});
    p.setPen(QPen(QColor(220, 0, 0), 2.5));
    p.setBrush(Qt::white);
    p.drawPolygon(diamond);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    QPainterPath drop;
    drop.moveTo(16, 7);
    // The two curves mirror each other about x = 16 and close the drop.
    drop.cubicTo(19, 12, 21, 15, 16, 18);
    drop.cubicTo(11, 15, 13, 12, 16, 7);
    p.drawPath(drop);
    p.drawRect(QRectF(9, 21, 14, 3));
    return pix;
}
