#include "shell/keyboard/TypeAheadKeys.h"

#include "shell/keyboard/FocusKeeper.h"
#include "shell/keyboard/Handover.h"
#include "shell/keyboard/TypingSettle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <utility>

// Qt's own step before a key reaches its widget (exported by Qt GUI, and what Qt Test uses to give a
// key as a person would): the focus widget may claim the key (ShortcutOverride), else the shortcut
// map acts on it. True when a shortcut took it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace TypeAheadKeys {

// The window's inputs are greyed under its keyboard: its box was greyed with the keyboard on it,
// and the keyboard is on nothing that takes keys.
bool Keys::Greyed(QWidget* window) const
{
    if (!greyed_ || greyed_->window() != window || greyed_->isEnabled() || !window->isVisible())
        return false;
    QWidget* focus = window->focusWidget();
    return !focus || focus == window || !focus->isEnabled();
}

bool Keys::HeldFor(const QWidget* window) const
{
    return std::any_of(held_.begin(), held_.end(),
                       [window](const Held& h) { return h.kind == Kind::Greyed && h.window == window; });
}

Held& Keys::Hold(Kind kind, QWidget* window, const QKeyEvent* key, qint64 typedAt)
{
    Held h;
    h.kind = kind;
    h.window = window;
    h.key = key->key();
    h.modifiers = key->modifiers();
    h.text = key->text();
    h.autoRepeat = key->isAutoRepeat();
    h.count = ushort(std::max(1, key->count()));
    h.typedAt = typedAt;
    // The keys held for the window that comes go in the order typed, not in the order they reach the
    // program: on X a key sent to a window the box blocks is given again, to the box, after the keys
    // typed since.
    auto at = held_.end();
    const auto forComing = [](const Held& k) { return k.kind == Kind::OnBox || k.kind == Kind::AfterAnswer; };
    if (forComing(h))
        while (at != held_.begin() && forComing(*std::prev(at)) && std::prev(at)->typedAt > typedAt)
            --at;
    return *held_.insert(at, std::move(h));
}

void Keys::Later()
{
    QTimer::singleShot(0, this, [this] { Flush(); });
}

void Keys::HandlerReturned()
{
    if (--handlersRunning_ > 0)
        return;
    patience_->start();
    Flush();
}

// The window that comes after the last answer has the keyboard: a window the handler opened, as
// soon as it is active; the window the box stood over, once the handler has returned. One that
// never becomes active is waited for a while, then takes its keys all the same.
bool Keys::ComingReady() const
{
    if (!boxes_.empty())
        return false;
    if (coming_ && !IsOwner(coming_) && coming_->isVisible() && coming_->isActiveWindow())
        return true;
    return handlersRunning_ == 0 &&
           (!coming_ || !coming_->isVisible() || coming_->isActiveWindow() || waitedEnough_);
}

// Where the keyboard of the window that comes is, given back to its box when it is on nothing.
QWidget* Keys::ComingKeyboard() const
{
    QWidget* window = coming_ && coming_->isVisible() ? coming_.data() : QApplication::activeWindow();
    if (!window)
        return nullptr;
    if (QWidget* focus = window->focusWidget(); CanTake(focus) && focus != window)
        return focus;
    QWidget* place = FocusKeeper::TypingPlace(window);
    Handover::Give(place);
    return place;
}

Keys::Ready Keys::Where(const Held& h, QWidget*& to)
{
    if (h.kind == Kind::Greyed) {
        QWidget* window = h.window;
        if (!window || !window->isVisible())
            return Ready::Gone;
        const bool inWindow = greyed_ && greyed_->window() == window;
        if (inWindow && !greyed_->isEnabled())
            return Ready::Wait;
        if (QWidget* focus = window->focusWidget(); CanTake(focus) && focus != window) {
            to = focus;
            return Ready::Go;
        }
        QWidget* back = inWindow && CanTake(greyed_) ? greyed_.data() : FocusKeeper::TypingPlace(window);
        if (!back)
            return Ready::Gone;
        back->setFocus(Qt::OtherFocusReason);
        to = back;
        return Ready::Go;
    }
    if (!ComingReady())
        return Ready::Wait;
    if (QWidget* aimed = h.aimed; h.kind == Kind::OnBox && CanTake(aimed) && aimed->window()->isVisible()) {
        if (QApplication::focusWidget() != aimed && aimed->window()->focusWidget() != aimed)
            aimed->setFocus(Qt::OtherFocusReason);
        // The box the keeper was typing in showed its text selected as the box rose, or its window
        // has just opened: the first key replaces what it shows. A box clicked since has its caret
        // where the click left it.
        if (aimed == place_) {
            if (placeSelected_ || Handover::Opening(aimed->window()))
                SelectAll(aimed);
            placeSelected_ = false;
        }
        to = aimed;
        return Ready::Go;
    }
    to = ComingKeyboard();
    // A window that has just opened shows its box selected: the first key replaces it, whatever
    // its load wrote there since.
    if (to && Handover::Opening(to->window()))
        SelectAll(to);
    return to ? Ready::Go : Ready::Gone;
}

// Delivers the held keys in order, as far as their windows take them.
void Keys::Flush()
{
    // A delivery under way goes on with the keys held meanwhile.
    if (flushing_)
        return;
    flushing_ = true;
    while (!held_.empty()) {
        if (held_.front().kind == Kind::Waited) {
            if (!WaitedReady())
                break;
            const Held given = std::move(held_.front());
            held_.pop_front();
            Replay(given);
            continue;
        }
        QWidget* to = nullptr;
        const Ready ready = Where(held_.front(), to);
        if (ready == Ready::Wait)
            break;
        const Held key = std::move(held_.front());
        held_.pop_front();
        if (ready == Ready::Go) {
            // A key delivered there already replaced what the box showed: the next ones follow it.
            if (to == place_)
                placeSelected_ = false;
            if (key.kind == Kind::OnBox)
                Typing::TypedBeforeSeen(to->window());
            Deliver(to, key);
        }
    }
    flushing_ = false;
    replayWindow_ = nullptr;
    const bool owed = std::any_of(held_.begin(), held_.end(), [](const Held& h) {
        return h.kind != Kind::Greyed && h.kind != Kind::Waited;
    });
    if (answering_ && !owed && ComingReady()) {
        answering_ = false;
        patience_->stop();
        place_ = nullptr;
    }
}

void Keys::Deliver(QWidget* to, const Held& key)
{
    const QPointer<QWidget> target(to);
    // A key with Ctrl, Alt or Meta was held as a key, its shortcut kept from acting then (a menu's
    // Alt+letter): it acts as one now, unless the box it goes to takes it as a key, as the window
    // system's own delivery would have it.
    if (key.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // A window's shortcuts answer in the active window: the one the key was aimed at is made
        // so, as the window manager is about to make it once the box that held it is gone.
        QWidget* window = to->window();
        if (QApplication::activeWindow() != window && window->isVisible() && !IsBox(window))
            QApplication::setActiveWindow(window);
        if (qt_sendShortcutOverrideEvent(to, 0, key.key, key.modifiers, key.text, key.autoRepeat,
                                         ushort(key.count)))
            return;
        if (!target)
            return;
    }
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text, key.autoRepeat, key.count);
    QKeyEvent* const previous = std::exchange(resending_, &press);
    QCoreApplication::sendEvent(to, &press);
    resending_ = previous;
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text, key.autoRepeat, key.count);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace TypeAheadKeys
