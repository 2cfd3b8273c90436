#pragma once

// The room a top-level window has on its screen, and the scroll area that lets a window larger than
// that room be reached whole. The tool windows and the launcher follow the same rule: the contents
// keep their design places and sizes, the scroll area shows them and never takes the keyboard.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

class QMainWindow;
class QScrollArea;
class QWidget;

struct ScreenRoom {
    QRect area;          // the screen's work area
    QMargins frame;      // the window's frame, or the usual one before the window manager drew it
    bool framed = false; // whether the window manager has framed the window
    QSize room;          // what the work area leaves the window itself, its frame taken off
};

// The room on the screen `window` stands on; none when it stands on no screen.
std::optional<ScreenRoom> RoomOnScreen(const QWidget& window);

// A window larger than `room` without a scroll area yet (`scroller` null) gets one around its central
// widget, and the size the room allows (plus a scroll bar the other way when it is cut one way only);
// a window that has one is kept inside the room, which may have shrunk since. Returns the scroll
// area, null while the window fits.
QScrollArea* ScrollWhenLarger(QMainWindow& window, QScrollArea* scroller, const QSize& room);
