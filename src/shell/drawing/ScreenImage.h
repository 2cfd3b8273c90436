#pragma once

// Pictures drawn at the pixel density of the screen they show on. A picture drawn at one pixel per
// widget pixel is enlarged on a scaled desktop (125 %, 150 %): soft text, lines smeared over one or
// two pixels. One made with the screen's device pixel ratio keeps the widget's geometry — a painter
// on it works in the widget's own pixels, fonts and pens included — and shows pixel for pixel.

#include <QColor>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QSize>

class QWidget;

// A picture `size` widget pixels large at the pixel density `ratio`: that many device pixels (at least
// one), the ratio set on it, filled with `fill`. Every picture drawn at a screen's density is made so.
QImage ScreenImage(QSize size, qreal ratio, const QColor& fill, QImage::Format format = QImage::Format_RGB32);

// A picture for `widget`: its size (at least one pixel) at its screen's device pixel ratio, filled
// with `fill`. `image` is reused when it already is that picture and nothing else shares it.
void RenewScreenImage(QImage& image, const QWidget& widget, const QColor& fill,
                      QImage::Format format = QImage::Format_RGB32);
QImage ScreenImage(const QWidget& widget, const QColor& fill, QImage::Format format = QImage::Format_RGB32);

// `picture` (a chart made at one pixel per point) on a picture for `widget` as ScreenImage makes it,
// at its own size in points from the top-left corner: what is drawn over it afterwards is sharp.
QImage OnScreenImage(const QImage& picture, const QWidget& widget, const QColor& fill,
                     QImage::Format format = QImage::Format_RGB32);

// A pen for lines drawn without antialiasing, `width` widget pixels wide, laid in whole device pixels
// on a picture of density `ratio`: at 125 % a line of 1.25 device pixels would cover one row here and
// two there; this one is as thick along all its length as every other line of its width.
QPen WholePixelPen(const QColor& colour, qreal width, qreal ratio, Qt::PenStyle style = Qt::SolidLine);

// The picture's size in the widget's own pixels, whatever its density.
QSize LogicalSize(const QImage& image);

// The colour of the picture under a point given in the widget's own pixels (the device pixel under
// its middle); invalid outside the picture.
QColor ColourAtPoint(const QImage& image, QPoint point);

// The picture at one pixel per widget pixel, as a saved picture keeps it whatever the desktop's scale.
QImage DesignSizeImage(const QImage& image);
