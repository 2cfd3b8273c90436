/*
 * Copies the kept image to the screen under a thin frame at each paint; a null image leaves the
 * box plain white.
 */
#include "PictureBox.h"

#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::Clear()
{
    Image = QImage(size(), QImage::Format_RGB32);
    Image.fill(Qt::white);
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!Image.isNull())
        p.drawImage(0, 0, Image);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
