#pragma once

// The room a top-level window has on its screen, and the scroll area that lets a window larger than
// that room be reached whole. The tool windows and the launcher follow the same rule: the contents
// keep their design places and sizes, the scroll area shows them and never takes the keyboard.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

class QDialog;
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

// The same for a dialog whose controls stand at their design places on `page`, the one widget of its
// layout (under the layout's menu bar, if any).
QScrollArea* ScrollWhenLarger(QDialog& dialog, QWidget& page, QScrollArea* scroller, const QSize& room);

// Moves `window` so that the frame `frame` around it stands whole on `area`.
void KeepFrameOn(QWidget& window, const QRect& area, const QMargins& frame);

// Fits `dialog` (its controls on `page`, as above) to the room its screen leaves at every showing, and
// keeps its whole frame on the work area, checked again once the window manager has framed it.
void FitToScreenWhenShown(QDialog& dialog, QWidget& page);
