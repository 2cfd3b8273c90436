#include "shell/platform/WindowFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

#ifdef PELVARION_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace {

#ifdef PELVARION_HAVE_XCB
// The X server's connection when the program shows its windows on X; null otherwise (the offscreen
// platform of the tests, Wayland).
xcb_connection_t* XConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t FrameExtentsAtom(xcb_connection_t* x)
{
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        static const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof name - 1, name), nullptr);
        if (reply)
            atom = reply->atom;
        free(reply);
    }
    return atom;
}

// The frame the window manager says it drew around `window`, in the screen's pixels (left, top,
// right, bottom); nothing while it has not said.
std::optional<QMargins> PublishedFrame(xcb_connection_t* x, const QWidget& window)
{
    const xcb_atom_t atom = FrameExtentsAtom(x);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto id = xcb_window_t(window.internalWinId());
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> frame;
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
        xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply)); // left right top bottom
        frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    free(reply);
    return frame;
}
#endif

} // namespace

QMargins WindowFrame(const QWidget* window)
{
    const QWindow* native = window->isWindow() ? window->windowHandle() : nullptr;
    if (!native || !window->isVisible())
        return {};
#ifdef PELVARION_HAVE_XCB
    // On X the frame is the one the window manager publishes on the window. Qt's own reading guesses
    // it from the windows around ours while the window manager has not published it yet, and that
    // guess, read as the window is being framed, has put the whole title bar under the window.
    if (xcb_connection_t* x = XConnection()) {
        const std::optional<QMargins> px = PublishedFrame(x, *window);
        if (!px)
            return {};
        const qreal scale = native->devicePixelRatio();
        return QMargins(qRound(px->left() / scale), qRound(px->top() / scale), qRound(px->right() / scale),
                        qRound(px->bottom() / scale));
    }
#endif
    // Elsewhere Qt's reading follows the window manager's word: a widget's own keeps the frame it
    // read until the widget is next moved or resized.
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

// Follows the frame the window manager draws around one window, for the window's whole life: its
// native window is made afresh at each opening of a tool.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("FrameWatch"));
    }
    void Arm(std::function<void()> then)
    {
        then_ = std::move(then);
        armed_ = true;
        if (QWindow* native = window_->windowHandle())
            native->installEventFilter(this); // once, however often armed
        Check();
    }
    // Runs the fit at the first exposure with a known frame after being armed, and again whenever the
    // window manager draws another frame while the window shows (a title bar added after a border).
    void Check()
    {
        if (!then_ || !window_->isVisible() || !window_->windowHandle() || !window_->windowHandle()->isExposed())
            return;
        const QMargins frame = WindowFrame(window_);
        if (frame.isNull())
            return;
        // A frame that grew may reach past the screen; one that shrank (a maximized window loses its
        // borders) cannot, and the keeper's own placing is left alone.
        const bool grew = frame.left() > fitted_.left() || frame.top() > fitted_.top() ||
                          frame.right() > fitted_.right() || frame.bottom() > fitted_.bottom();
        if (!armed_ && (!grew || (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))) {
            fitted_ = frame;
            return;
        }
        armed_ = false;
        fitted_ = frame;
        const std::function<void()> then = then_; // the fit may arm the watch again
        then();
    }
    bool Pending() const { return armed_; }
    QMargins Fitted() const { return fitted_; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_->windowHandle() && event->type() == QEvent::Expose)
            Check();
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> then_;
    bool armed_ = false;
    QMargins fitted_;
};

FrameWatch* WatchOf(const QWidget* window)
{
    return window->findChild<FrameWatch*>(QStringLiteral("FrameWatch"), Qt::FindDirectChildrenOnly);
}

#ifdef PELVARION_HAVE_XCB
// A window manager may publish a window's frame again after the window is on the screen, with no
// exposure of the window itself (a title bar added above it): the window is fitted again then.
class FrameExtentsNotice : public QAbstractNativeEventFilter {
public:
    explicit FrameExtentsNotice(xcb_atom_t atom) : atom_(atom) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->atom != atom_)
            return false;
        if (QWidget* window = QWidget::find(WId(change->window)))
            if (FrameWatch* watch = WatchOf(window))
                // After the events read with this one: the window manager moves the window into its
                // new frame just after publishing it.
                QMetaObject::invokeMethod(watch, [watch] { watch->Check(); }, Qt::QueuedConnection);
        return false;
    }

private:
    xcb_atom_t atom_;
};

void ListenForFrameChanges()
{
    static bool listening = false;
    if (listening)
        return;
    xcb_connection_t* x = XConnection();
    const xcb_atom_t atom = x ? FrameExtentsAtom(x) : xcb_atom_t(XCB_ATOM_NONE);
    if (atom == XCB_ATOM_NONE)
        return;
    listening = true;
    qApp->installNativeEventFilter(new FrameExtentsNotice(atom));
}
#else
void ListenForFrameChanges() {}
#endif

} // namespace

bool FrameFitPending(const QWidget* window)
{
    const FrameWatch* watch = WatchOf(window);
    if (!watch)
        return false;
    // A frame published again is looked at after the events read with it.
    const QMargins frame = WindowFrame(window);
    return watch->Pending() || (!frame.isNull() && frame != watch->Fitted());
}

void WhenFramed(QWidget* window, std::function<void()> then)
{
    if (!window->windowHandle())
        return;
    ListenForFrameChanges();
    FrameWatch* watch = WatchOf(window);
    if (!watch)
        watch = new FrameWatch(window);
    watch->Arm(std::move(then));
}

int MenuBarHeight(QWidget& bar, int width)
{
    // A bar lays its menus out on its own width, and one not yet laid out in its window has a width
    // of its own: its menus one under the other, three or four lines tall. It is measured on the width
    // it will have, and given its size back. A hidden widget is told of its new size only when it
    // shows: the bar is told at once.
    const auto layOn = [&bar](const QSize& size) {
        const QSize was = bar.size();
        if (size == was)
            return;
        bar.resize(size);
        if (!bar.isVisible()) {
            QResizeEvent told(size, was);
            QCoreApplication::sendEvent(&bar, &told);
        }
    };
    const QSize kept = bar.size();
    layOn(QSize(width, kept.height()));
    const int laidOut = bar.hasHeightForWidth() ? bar.heightForWidth(width) : -1;
    const int height = laidOut > 0 ? laidOut : bar.sizeHint().height();
    layOn(kept);
    return height;
}
