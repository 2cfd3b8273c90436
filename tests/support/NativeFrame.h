#pragma once

// The frame a window manager drew around a top-level window, and the screen's work area, as the X
// server has them: in the screen's own pixels. At a fractional scale Qt hands both back rounded to
// points, and a frame one pixel past the screen's edge can read as inside it.

#include <QMargins>
#include <QRect>
#include <optional>

class QWidget;

struct NativeFrame {
    QRect frame;  // the window and the frame drawn around it
    QRect window; // the window itself
    QRect area;   // the work area of the screen it stands on
};

// None off an X display, for a window not framed yet, or where the test was built without Xlib.
std::optional<NativeFrame> ReadNativeFrame(const QWidget& window);

// Sends the window manager a request about `window` that changes nothing (remove no state) and waits,
// on the events, for its answer, at most `milliseconds`. A window manager handles what it is asked in
// order: once it has answered, it has handled every place and size the program asked for before, and
// the X server's word on them has reached Qt. False when no answer came; true at once off an X display
// or where the test was built without Xlib, where no window manager stands between.
bool WindowManagerAnswered(const QWidget& window, int milliseconds);

// Tells `window`, as a window manager tells it, that it stands at `place` (in pixels, on the screen);
// Qt takes a window manager's word for a window's place. False off an X display.
bool SendConfigureNotify(const QWidget& window, const QRect& place);

// Publishes `frame` (in pixels) on the window as its window manager's frame, as a window manager that
// draws the frame again does; none takes the published frame away. False off an X display.
bool PublishNativeFrame(const QWidget& window, const std::optional<QMargins>& frame);
