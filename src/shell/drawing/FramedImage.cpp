#include "FramedImage.h"

#include "ScreenImage.h"

#include <QPainter>

FramedImage::FramedImage(QWidget* parent) : QWidget(parent) {}

void FramedImage::Blank(const QColor& fill)
{
    RenewScreenImage(Image, *this, fill);
}

void FramedImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // Drawn at its own density: an image made by Blank shows pixel for pixel.
    if (!Image.isNull())
        p.drawImage(0, 0, Image);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
