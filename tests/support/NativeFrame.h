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

// Publishes `frame` (in pixels) on the window as its window manager's frame, as a window manager that
// draws the frame again does; none takes the published frame away. False off an X display.
bool PublishNativeFrame(const QWidget& window, const std::optional<QMargins>& frame);
