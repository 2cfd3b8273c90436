#include "support/NativeFrame.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <vector>

#ifdef PELVARION_TEST_XLIB
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

// A property of 32-bit numbers (_NET_FRAME_EXTENTS, _NET_WORKAREA); empty when it is missing.
std::vector<long> Cardinals(Display* display, Window window, const char* name)
{
    std::vector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 64, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

// The X display of a top-level window that has its X window; null off an X display.
Display* DisplayOf(const QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    return display && window.isWindow() && window.internalWinId() ? display : nullptr;
}

// Sees the change of one property on one window, made once the X server had handled the request of
// ours numbered `after`: an event carries the number of the last request of ours the server had
// handled when it was made, so an earlier change of the same property is not taken for it.
class PropertyChangeAfter : public QAbstractNativeEventFilter {
public:
    PropertyChangeAfter(Window window, Atom property, unsigned long after)
        : window_(xcb_window_t(window)), property_(xcb_atom_t(property)), after_(uint16_t(after))
    {
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == window_ && change->atom == property_ &&
            uint16_t(change->sequence - after_) < 0x8000)
            seen_ = true;
        return false;
    }
    bool Seen() const { return seen_; }

private:
    xcb_window_t window_;
    xcb_atom_t property_;
    uint16_t after_;
    bool seen_ = false;
};

} // namespace

std::optional<NativeFrame> ReadNativeFrame(const QWidget& window)
{
    Display* display = DisplayOf(window);
    if (!display)
        return std::nullopt;
    // What Qt asked for may not have reached the server yet.
    XSync(display, False);
    const Window id = Window(window.internalWinId());
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, id, root, 0, 0, &x, &y, &child))
        return std::nullopt;
    const std::vector<long> extents = Cardinals(display, id, "_NET_FRAME_EXTENTS"); // left right top bottom
    if (extents.size() < 4)
        return std::nullopt;
    NativeFrame f;
    f.window = QRect(x, y, attributes.width, attributes.height);
    f.frame = f.window.adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    const std::vector<long> area = Cardinals(display, root, "_NET_WORKAREA");
    f.area = area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]))
                              : QRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                                      DisplayHeight(display, DefaultScreen(display)));
    return f;
}

bool WindowManagerAnswered(const QWidget& window, int milliseconds)
{
    Display* display = DisplayOf(window);
    if (!display)
        return true;
    const Window id = Window(window.internalWinId());
    // Removing no state: the window manager sets the window's states again, as they were, and the X
    // server tells the window of that change.
    const Atom states = XInternAtom(display, "_NET_WM_STATE", False);
    XEvent ask{};
    ask.xclient.type = ClientMessage;
    ask.xclient.window = id;
    ask.xclient.message_type = states;
    ask.xclient.format = 32;
    ask.xclient.data.l[0] = 0; // remove
    ask.xclient.data.l[1] = 0;
    ask.xclient.data.l[2] = 0;
    ask.xclient.data.l[3] = 1; // from a program
    PropertyChangeAfter answer(id, states, NextRequest(display));
    QCoreApplication::instance()->installNativeEventFilter(&answer);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &ask);
    XFlush(display);
    const bool answered = QTest::qWaitFor([&] { return answer.Seen(); }, milliseconds);
    QCoreApplication::instance()->removeNativeEventFilter(&answer);
    // What Qt read with the answer reaches the widgets from the event loop.
    QCoreApplication::processEvents();
    return answered;
}

bool SendConfigureNotify(const QWidget& window, const QRect& place)
{
    Display* display = DisplayOf(window);
    if (!display)
        return false;
    const Window id = Window(window.internalWinId());
    XEvent told{};
    told.xconfigure.type = ConfigureNotify;
    told.xconfigure.event = id;
    told.xconfigure.window = id;
    told.xconfigure.x = place.x();
    told.xconfigure.y = place.y();
    told.xconfigure.width = place.width();
    told.xconfigure.height = place.height();
    told.xconfigure.above = None;
    XSendEvent(display, id, False, StructureNotifyMask, &told);
    XFlush(display);
    return true;
}

bool PublishNativeFrame(const QWidget& window, const std::optional<QMargins>& frame)
{
    Display* display = DisplayOf(window);
    if (!display)
        return false;
    const Window id = Window(window.internalWinId());
    const Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    if (frame) {
        const long extents[4] = {frame->left(), frame->right(), frame->top(), frame->bottom()};
        XChangeProperty(display, id, property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(extents), 4);
    } else {
        XDeleteProperty(display, id, property);
    }
    XSync(display, False);
    return true;
}

#else

std::optional<NativeFrame> ReadNativeFrame(const QWidget&)
{
    return std::nullopt;
}

bool WindowManagerAnswered(const QWidget&, int)
{
    return true;
}

bool SendConfigureNotify(const QWidget&, const QRect&)
{
    return false;
}

bool PublishNativeFrame(const QWidget&, const std::optional<QMargins>&)
{
    return false;
}

#endif
