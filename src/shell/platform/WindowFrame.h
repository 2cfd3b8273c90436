#pragma once

// The frame a window manager draws around a top-level window (title bar and borders), and the
// placing rule every window of the program follows: its whole frame on the screen's work area.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

// The frame around `window` as margins; null before the window manager has framed it (and always on a
// platform without window manager). On X, the frame the window manager publishes on the window.
QMargins WindowFrame(const QWidget* window);

// The room kept for a frame the window manager has not drawn yet: a title bar and borders of the
// usual size.
inline constexpr QMargins kUsualWindowFrame(4, 30, 4, 4);

// Whether `window` waits for the fit that follows its framing, or a frame drawn again (see
// WhenFramed): its size and place are not the ones it keeps before that fit has run.
bool FrameFitPending(const QWidget* window);

// Where a frame `outer` goes so that it stands inside `area`: its own place when it does already,
// otherwise the nearest place inside (its top-left corner kept on the area when it is larger).
QPoint KeptInside(const QRect& outer, const QRect& area);

// Runs `then` at the first exposure of `window` after the window manager has framed it (a window
// placed before it knew its frame is placed again there), and again whenever the window manager
// draws a larger frame around the shown window. Asked again, the latest `then` runs, at the next
// exposure with a known frame.
void WhenFramed(QWidget* window, std::function<void()> then);

// The height a window's menu bar takes laid out on `width`. Before the window is first shown a menu
// bar's size hint is the height of its menus one under the other, several times its own.
int MenuBarHeight(QWidget& bar, int width);
