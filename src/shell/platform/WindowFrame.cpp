#include "shell/platform/WindowFrame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

QMargins WindowFrame(const QWidget* window)
{
    // Read from the native window, which follows the window manager's word on its frame: a widget
    // keeps the frame it read until it is next moved or resized, and a frame drawn after the window
    // was shown (the window manager is slow to frame it, under load) would never reach it.
    const QWindow* native = window->isWindow() ? window->windowHandle() : nullptr;
    if (!native || !window->isVisible())
        return {};
    const QMargins frame = native->frameMargins();
    // At a fractional scale the frame is rounded to points: a point on a side alone is no title bar
    // and no border of a window manager.
    if (std::max({frame.left(), frame.top(), frame.right(), frame.bottom()}) <= 1)
        return {};
    return frame;
}

QPoint KeptInside(const QRect& outer, const QRect& area)
{
    return QPoint(
        std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
}

namespace {

class FramedWatch : public QObject {
public:
    FramedWatch(QWidget* window, std::function<void()> then) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("WhenFramed"));
        Then(std::move(then));
        window_->windowHandle()->installEventFilter(this);
    }
    void Then(std::function<void()> then) { then_ = std::move(then); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_->windowHandle() && event->type() == QEvent::Expose && window_->isVisible() &&
            !WindowFrame(window_).isNull()) {
            watched->removeEventFilter(this);
            setObjectName(QString()); // done: a later request gets a watch of its own
            const std::function<void()> then = std::move(then_);
            deleteLater();
            then();
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> then_;
};

} // namespace

void WhenFramed(QWidget* window, std::function<void()> then)
{
    if (!window->windowHandle())
        return;
    if (auto* pending =
            window->findChild<FramedWatch*>(QStringLiteral("WhenFramed"), Qt::FindDirectChildrenOnly))
        pending->Then(std::move(then));
    else
        new FramedWatch(window, std::move(then));
}

int MenuBarHeight(const QWidget& bar, int width)
{
    const int laidOut = bar.hasHeightForWidth() ? bar.heightForWidth(width) : -1;
    return laidOut > 0 ? laidOut : bar.sizeHint().height();
}
