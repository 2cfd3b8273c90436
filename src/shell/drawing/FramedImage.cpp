#include "FramedImage.h"

#include <QPainter>

FramedImage::FramedImage(QWidget* parent) : QWidget(parent) {}

void FramedImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!Image.isNull())
        p.drawImage(0, 0, Image);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
