#include "support/NativeFrame.h"

#include <QGuiApplication>
#include <QWidget>
#include <vector>

#ifdef PELVARION_TEST_XLIB
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

bool PublishNativeFrame(const QWidget&, const std::optional<QMargins>&)
{
    return false;
}

#endif
