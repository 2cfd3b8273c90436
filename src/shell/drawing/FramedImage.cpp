/*
 * Gives a PictureBox a white background and turns its border on.
 */
#include "FramedImage.h"

FramedImage::FramedImage(QWidget* parent) : PictureBox(parent)
{
    BackColor = Qt::white;
    Border = true;
}
