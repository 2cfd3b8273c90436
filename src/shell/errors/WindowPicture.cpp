#include "shell/errors/WindowPicture.h"

#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"
#include "shell/platform/WindowFrame.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageWriter>
#include <QMainWindow>
#include <QPainter>
#include <QScrollArea>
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

// A window larger than its screen shows its page in a scroll area: the page is taken whole, under
// the menu bar laid out at the page's width, whatever part of it the area shows, so that the picture
// is the one a screen that holds the window whole gives. Null for a window shown whole.
QPixmap WholePage(QWidget* window)
{
    auto* main = qobject_cast<QMainWindow*>(window);
    auto* scroller = main ? qobject_cast<QScrollArea*>(main->centralWidget()) : nullptr;
    QWidget* page = scroller ? scroller->widget() : nullptr;
    if (!page)
        return {};
    const int width = page->width();
    QPixmap bar;
    int barHeight = 0;
    if (QWidget* menu = main->menuWidget(); menu && menu->isVisible()) {
        // The bar's right-hand menus stand at its right end: at the window's width, narrower or wider
        // than the page, they would stand elsewhere than over the page's right edge.
        const QSize kept = menu->size();
        barHeight = MenuBarHeight(*menu, width);
        menu->resize(width, barHeight);
        bar = menu->grab();
        menu->resize(kept);
    }
    const QPixmap sheet = page->grab();
    const qreal ratio = sheet.devicePixelRatio();
    QPixmap whole(QSize(width, barHeight + page->height()) * ratio);
    whole.setDevicePixelRatio(ratio);
    whole.fill(window->palette().color(QPalette::Window));
    QPainter painter(&whole);
    if (!bar.isNull())
        painter.drawPixmap(QRect(0, 0, width, barHeight), bar);
    painter.drawPixmap(QRect(QPoint(0, barHeight), page->size()), sheet);
    return whole;
}

} // namespace

QImage CaptureForm(QWidget* window)
{
    if (!window)
        return {};
    const QPixmap page = WholePage(window);
    const QSize points = page.isNull() ? window->size() : page.deviceIndependentSize().toSize();
    QImage content = (page.isNull() ? window->grab() : page).toImage();
    // A scaled desktop grabs at its pixel density: the picture keeps the window's size in points, as
    // on any screen, and the title strip drawn over it in points fits it.
    if (content.devicePixelRatio() != 1) {
        content = content.scaled(points, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

FileOutcome SaveCaptureJpeg(const QImage& picture, const QString& path, int quality)
{
    const FileOutcome notEncoded{FileResult::Failed, 0};
    if (picture.isNull())
        return notEncoded;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(picture))
        return notEncoded;
    buffer.close();
    return Files::Write(path, bytes);
}
