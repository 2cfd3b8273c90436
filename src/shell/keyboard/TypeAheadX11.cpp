#include "shell/keyboard/TypeAheadKeys.h"

#ifdef PELVARION_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace TypeAheadKeys {

#ifdef PELVARION_HAVE_XCB
namespace {

// On X a key goes to the window the X server gives the keyboard to, and Qt sends it to that window
// alone. While a message box shows and the window manager has not given it the keyboard yet (a busy
// machine, a box raised as a tool opens), that window is one the box blocks: Qt drops the key before
// anything of the program sees it. The box takes the keyboard instead, as the window manager is about
// to give it, and the key is sent again, to it: a key typed on a box. A box not on the screen yet
// cannot take the keyboard: the keys wait for it.
class BlockedKeys : public QObject, public QAbstractNativeEventFilter {
public:
    BlockedKeys() : QObject(qApp)
    {
        retry_.setInterval(10);
        connect(&retry_, &QTimer::timeout, this, [this] { SendWaiting(); });
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !TheKeys)
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_BUTTON_PRESS) {
            Clicked(reinterpret_cast<const xcb_button_press_event_t*>(event));
            return false;
        }
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        QWidget* box = TheKeys->BoxUp();
        if (!box || QApplication::activeModalWidget() != box || !Connection())
            return false;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (box->windowHandle() && key->event == xcb_window_t(box->internalWinId()))
            return false;
        if (!Blocked(key->event, box))
            return false;
        waiting_.push_back(*key);
        waiting_.back().response_type = kind;
        SendWaiting();
        return true;
    }

private:
    // A click on a window the box blocks: Qt drops it, as the window system's modality would, but it
    // still tells where the keeper now aims the keys typed as the box rose.
    static void Clicked(const xcb_button_press_event_t* press)
    {
        // Buttons 4 to 7 are a wheel's turns.
        if (press->detail < 1 || press->detail > 3)
            return;
        QWidget* box = TheKeys->BoxUp();
        if (!box || QApplication::activeModalWidget() != box || !Blocked(press->event, box))
            return;
        for (QWindow* w : QGuiApplication::allWindows()) {
            if (!w->handle() || xcb_window_t(w->winId()) != press->event)
                continue;
            QWidget* window = WidgetOf(w);
            if (!window)
                return;
            // The event's place is in the window system's pixels.
            const QPoint at = (QPointF(press->event_x, press->event_y) / w->devicePixelRatio()).toPoint();
            QWidget* under = window->childAt(at);
            TheKeys->ClickedWhileBoxUp(under ? under : window);
            return;
        }
    }

    static xcb_connection_t* Connection()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->connection() : nullptr;
    }

    // A window of the program's own, other than the box: the box, modal to the whole program, blocks it.
    static bool Blocked(xcb_window_t id, const QWidget* box)
    {
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && xcb_window_t(w->winId()) == id)
                return w != box->windowHandle();
        return false;
    }

    void SendWaiting()
    {
        QWidget* box = TheKeys ? TheKeys->BoxUp() : nullptr;
        xcb_connection_t* x = Connection();
        if (!box || !x || waiting_.empty()) {
            // The box went before it showed: its keys go with it, as they would have.
            waiting_.clear();
            retry_.stop();
            return;
        }
        if (!box->windowHandle() || !box->windowHandle()->isExposed()) {
            retry_.start();
            return;
        }
        retry_.stop();
        const auto boxId = xcb_window_t(box->internalWinId());
        xcb_set_input_focus(x, XCB_INPUT_FOCUS_PARENT, boxId, XCB_CURRENT_TIME);
        for (xcb_key_press_event_t again : waiting_) {
            const uint8_t kind = again.response_type;
            again.event = boxId;
            again.child = XCB_WINDOW_NONE;
            xcb_send_event(x, 0, boxId,
                           kind == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&again));
        }
        waiting_.clear();
        xcb_flush(x);
    }

    std::vector<xcb_key_press_event_t> waiting_;
    QTimer retry_;
};

} // namespace
#endif

void StartBlockedKeys()
{
#ifdef PELVARION_HAVE_XCB
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        qApp->installNativeEventFilter(new BlockedKeys);
#endif
}

} // namespace TypeAheadKeys
