#include "shell/errors/WindowPicture.h"

#include "shell/core/TextCodec.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace {

int TitleStripHeight(const QWidget* window)
{
    QFont font = window->font();
    font.setBold(true);
    const int byFont = QFontMetrics(font).height() + 8;
    const int byStyle = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return qMax(byFont, byStyle);
}

} // namespace

QImage CaptureForm(QWidget* window)
{
    if (!window)
        return {};
    QImage content = window->grab().toImage();
    // A scaled desktop grabs at its pixel density: the picture keeps the window's size in points, as
    // on any screen, and the title strip drawn over it in points fits it.
    if (content.devicePixelRatio() != 1) {
        content = content.scaled(window->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        content.setDevicePixelRatio(1);
    }
    const int strip = TitleStripHeight(window);
    QImage out(content.width(), content.height() + strip, QImage::Format_RGB32);
    out.fill(window->palette().color(QPalette::Window));
    QPainter painter(&out);
    const QPalette& palette = window->palette();
    painter.fillRect(QRect(0, 0, out.width(), strip), palette.color(QPalette::Active, QPalette::Highlight));
    QFont font = window->font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::Active, QPalette::HighlightedText));
    const QRect textRect(6, 0, qMax(0, out.width() - 12), strip);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(window->windowTitle(), Qt::ElideRight, textRect.width()));
    painter.drawImage(0, strip, content);
    return out;
}

bool SaveCaptureJpeg(const QImage& picture, const QString& path, int quality)
{
    if (picture.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(picture))
        return false;
    buffer.close();
    return WriteFileAtomically(path, bytes);
}
