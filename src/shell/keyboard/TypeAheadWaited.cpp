#include "shell/keyboard/TypeAheadKeys.h"

#include "shell/keyboard/FocusKeeper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

namespace TypeAheadKeys {

void Keys::Waiting()
{
    if (waitMarked_)
        return;
    waitMarked_ = true;
    // Told once the action that waits has returned to the event loop it began from: a box's own
    // loop meanwhile does not count.
    const QPointer<Keys> self(this);
    (new Returned([self] {
        if (self)
            self->WaitReturned();
    }))->deleteLater();
}

void Keys::HoldGivenBefore()
{
    if (!waitMarked_ || draining_)
        return;
    draining_ = true;
    // What the window system has read is handed on, in order, as its events: the keys and clicks
    // among them come to their windows and are held there. A second turn takes what the first one
    // handed to Qt's own queue.
    for (int turn = 0; turn < 2; ++turn)
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
    draining_ = false;
    pressed_ = nullptr;
}

// Something the keeper gave to `handle` before a box showed, taken out of the window system's queue:
// held for where it was aimed. A window the box stands over is left as it is.
bool Keys::HoldAtWindow(QWindow* handle, QEvent* event)
{
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Close: break;
    default: return false;
    }
    QWidget* window = WidgetOf(handle);
    if (!window || IsBox(window))
        return false;
    Held h;
    h.kind = Kind::Waited;
    h.window = window;
    h.type = type;
    switch (type) {
    case QEvent::ShortcutOverride:
        // The key is not a shortcut now: it comes to the window as a key, and is held.
        event->accept();
        return true;
    case QEvent::KeyRelease:
        // Its press is given again whole.
        return true;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (OnlyModifier(key->key()))
            return true;
        h.aimed = window->focusWidget();
        h.key = key->key();
        h.modifiers = key->modifiers();
        h.text = key->text();
        h.autoRepeat = key->isAutoRepeat();
        h.count = ushort(std::max(1, key->count()));
        break;
    }
    case QEvent::MouseMove:
        // A drag is not given again; the pointer's moves alone go on.
        return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    case QEvent::Close:
        if (!event->spontaneous())
            return false;
        event->ignore();
        break;
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* under = window->childAt(wheel->position().toPoint());
        h.aimed = under ? under : window;
        h.at = h.aimed->mapFrom(window, wheel->position());
        h.global = wheel->globalPosition();
        h.pixelDelta = wheel->pixelDelta();
        h.angleDelta = wheel->angleDelta();
        h.buttons = wheel->buttons();
        h.modifiers = wheel->modifiers();
        h.phase = wheel->phase();
        h.inverted = wheel->inverted();
        break;
    }
    default: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release goes where its press went, as the window system's grab sends it.
        QWidget* target = type == QEvent::MouseButtonRelease && pressed_ && pressed_->window() == window
                              ? pressed_.data()
                              : window->childAt(mouse->position().toPoint());
        if (!target)
            target = window;
        if (type != QEvent::MouseButtonRelease)
            pressed_ = target;
        h.aimed = target;
        h.at = target->mapFrom(window, mouse->position());
        h.global = mouse->globalPosition();
        h.button = mouse->button();
        h.buttons = mouse->buttons();
        h.modifiers = mouse->modifiers();
        break;
    }
    }
    held_.push_back(std::move(h));
    return true;
}

void Keys::WaitReturned()
{
    waitMarked_ = false;
    Flush();
}

// What was given during a wait goes once the action has returned and no box stands.
bool Keys::WaitedReady() const
{
    return !waitMarked_ && !draining_ && !BoxUp();
}

// Gives again what was held during a wait, where it was aimed: the first key of a window's run in the
// box that had the keyboard, the next ones wherever the keys and clicks before them left it.
void Keys::Replay(const Held& h)
{
    QWidget* window = h.window;
    if (!window || !window->isVisible())
        return;
    if (h.type == QEvent::Close) {
        replayWindow_ = nullptr;
        window->close();
        return;
    }
    if (h.type == QEvent::KeyPress) {
        QWidget* to = nullptr;
        if (replayWindow_ != window) {
            replayWindow_ = window;
            if (CanTake(h.aimed) && h.aimed->window() == window) {
                if (window->focusWidget() != h.aimed || QApplication::focusWidget() != h.aimed)
                    h.aimed->setFocus(Qt::OtherFocusReason);
                to = h.aimed;
            }
        }
        if (!to) {
            QWidget* focus = window->focusWidget();
            to = CanTake(focus) && focus != window ? focus : FocusKeeper::TypingPlace(window);
        }
        if (to)
            Deliver(to, h);
        return;
    }
    replayWindow_ = window;
    QWidget* target = h.aimed;
    if (!target || !target->isVisible() || !target->isEnabled() || target->window() != window)
        return;
    if (h.type == QEvent::Wheel) {
        QWheelEvent wheel(h.at, h.global, h.pixelDelta, h.angleDelta, h.buttons, h.modifiers, h.phase,
                          h.inverted);
        QCoreApplication::sendEvent(target, &wheel);
        return;
    }
    if (h.type != QEvent::MouseButtonRelease)
        GiveClickFocus(target);
    QMouseEvent mouse(h.type, h.at, target->mapTo(window, h.at), h.global, h.button, h.buttons, h.modifiers);
    QCoreApplication::sendEvent(target, &mouse);
}

} // namespace TypeAheadKeys
