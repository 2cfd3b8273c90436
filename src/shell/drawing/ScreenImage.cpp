/*
 * Makes and refills images whose pixel count is a widget size times the device pixel ratio. One
 * rounding helper sizes both the new picture and the reuse check in RenewScreenImage, so the two
 * agree. The widget overload hands RenewScreenImage a null image to build, and OnScreenImage
 * paints a picture over the result. The other functions convert a pen width, a size, a point or a
 * whole picture between the two scales.
 */
#include "ScreenImage.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {
QSize DevicePixels(QSize size, qreal ratio)
{
    return (QSizeF(size) * ratio).toSize().expandedTo(QSize(1, 1));
}
} // namespace

QImage ScreenImage(QSize size, qreal ratio, const QColor& fill, QImage::Format format)
{
    QImage image(DevicePixels(size, ratio), format);
    image.setDevicePixelRatio(ratio);
    image.fill(fill);
    return image;
}

void RenewScreenImage(QImage& image, const QWidget& widget, const QColor& fill, QImage::Format format)
{
    const qreal ratio = widget.devicePixelRatioF();
    const QSize logical = widget.size().expandedTo(QSize(1, 1));
    // A picture shared with a copy kept elsewhere (the window as it stood before a key) would be copied
    // whole only to be filled over: a new one costs less.
    if (image.size() != DevicePixels(logical, ratio) || image.devicePixelRatio() != ratio ||
        image.format() != format || !image.isDetached()) {
        image = ScreenImage(logical, ratio, fill, format);
        return;
    }
    image.fill(fill);
}

QImage ScreenImage(const QWidget& widget, const QColor& fill, QImage::Format format)
{
    QImage image;
    RenewScreenImage(image, widget, fill, format);
    return image;
}

QImage OnScreenImage(const QImage& picture, const QWidget& widget, const QColor& fill, QImage::Format format)
{
    QImage image = ScreenImage(widget, fill, format);
    if (!picture.isNull()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(0, 0, picture);
    }
    return image;
}

QPen WholePixelPen(const QColor& colour, qreal width, qreal ratio, Qt::PenStyle style)
{
    // A width of 1 at ratio 1.25 gives 1 device pixel, at 1.5 it gives 2; it never drops to 0.
    QPen pen(colour, std::max(1, qRound(width * ratio)), style);
    // Its width in device pixels, whatever the painter's scale.
    pen.setCosmetic(true);
    return pen;
}

QSize LogicalSize(const QImage& image)
{
    // Rounding recovers the widget size: 101 at 1.25 is stored as 126, and 126 / 1.25 = 100.8
    // gives 101.
    return image.deviceIndependentSize().toSize();
}

QColor ColourAtPoint(const QImage& image, QPoint point)
{
    const qreal ratio = image.devicePixelRatio();
    const QPoint device(int((point.x() + 0.5) * ratio), int((point.y() + 0.5) * ratio));
    // The cast truncates towards zero, so -1 at ratio 1 would land on pixel 0: negative points are
    // refused before the rectangle test.
    if (point.x() < 0 || point.y() < 0 || !image.rect().contains(device))
        return {};
    return image.pixelColor(device);
}

QImage DesignSizeImage(const QImage& image)
{
    if (image.isNull() || image.devicePixelRatio() == 1)
        return image;
    QImage design = image.scaled(LogicalSize(image).expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    design.setDevicePixelRatio(1);
    return design;
}
