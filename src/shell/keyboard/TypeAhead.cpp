#include "shell/keyboard/TypeAhead.h"

#include "shell/keyboard/FocusKeeper.h"
#include "shell/keyboard/Handover.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#ifdef PELVARION_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>
#endif

// Qt's own step before a key reaches its widget (exported by Qt GUI, and what Qt Test uses to give a
// key as a person would): the focus widget may claim the key (ShortcutOverride), else the shortcut
// map acts on it. True when a shortcut took it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

// Long enough for a window manager on a busy machine to make the window that comes active; short
// enough that a keeper whose window never became active soon sees the keys land in it all the same.
constexpr int kPatienceMs = 3000;

// A box that rises under the keeper's hands is not seen at once: a person takes about a quarter of a
// second to notice a window that appears, and the fingers finish the keys already on their way before
// they stop. The characters typed within this moment of the box's first painting were meant for the
// window; a keeper who types a second after the box showed has seen it, and types on it.
constexpr qint64 kRiseMs = 500;

std::function<qint64()>& ClockForTests()
{
    static std::function<qint64()> clock;
    return clock;
}

// The steady clock the moments of the keeper's typing are told on.
qint64 Now()
{
    if (const std::function<qint64()>& clock = ClockForTests())
        return clock();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

// Where a held key goes.
enum class Kind {
    Greyed,      // typed while its window's inputs were greyed: to that window's box, once it takes keys
    OnBox,       // typed on a message box as it rose: where the keeper aimed it (aimed)
    AfterAnswer, // typed after an answer: to the window that comes
    Waited,      // given while the window thread waited, before a box showed: where it was aimed
};

struct Held {
    Kind kind = Kind::Greyed;
    QPointer<QWidget> window; // the greyed window
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat = false;
    ushort count = 1;
    // Waited: what was given (a key, a click, a wheel's turn, a window's close box) and where it was
    // aimed (the box that had the keyboard, what was under the pointer). OnBox: the box the keeper
    // was typing in as the box rose, or the one clicked since; none, the window that comes.
    QEvent::Type type = QEvent::KeyPress;
    QPointer<QWidget> aimed;
    QPointF at;
    QPointF global;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    QPoint pixelDelta;
    QPoint angleDelta;
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    bool inverted = false;
};

// A key that only holds a modifier types nothing: it goes where it goes.
bool OnlyModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock: return true;
    default: return false;
    }
}

// A character, which a message box has no use for: its buttons take Space, Entrée, Escape, Tab and
// the arrows.
bool Character(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers other = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = key->text();
    if (other != Qt::NoModifier || text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() && !c.isSpace(); });
}

void SelectAll(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->isReadOnly())
        line->selectAll();
}

bool CanTake(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// The program's window shown in `handle`.
QWidget* WidgetOf(const QWindow* handle)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w->windowHandle() == handle)
            return w;
    return nullptr;
}

// The control a click gives the keyboard to, as the window system's click does: the first of the
// clicked control and those holding it that takes the keyboard on a click; null when none does.
QWidget* ClickFocusOf(QWidget* clicked)
{
    for (QWidget* w = clicked; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus))
            return w;
    return nullptr;
}

void GiveClickFocus(QWidget* clicked)
{
    if (QWidget* w = ClickFocusOf(clicked); w && QApplication::focusWidget() != w)
        w->setFocus(Qt::MouseFocusReason);
}

// Told when control is back in the event loop that ran when the answer's handler began: Qt deletes an
// object given to deleteLater only then, neither in a box's own loop nor in the events a handler lets
// through.
class Returned : public QObject {
public:
    explicit Returned(std::function<void()> done) : done_(std::move(done)) {}
    ~Returned() override { done_(); }

private:
    std::function<void()> done_;
};

class Keys : public QObject {
public:
    Keys() : QObject(qApp)
    {
        connect(qApp, &QApplication::focusChanged, this, &Keys::FocusMoved);
        patience_ = new QTimer(this);
        patience_->setSingleShot(true);
        patience_->setInterval(kPatienceMs);
        connect(patience_, &QTimer::timeout, this, [this] {
            waitedEnough_ = true;
            Flush();
        });
    }

    bool OnEvent(QObject* watched, QEvent* event)
    {
        if (draining_) {
            // Taken out of the window system's queue before a box shows: no shortcut runs of it
            // meanwhile, and the key itself comes to its window, where it is held.
            if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
                !IsBox(static_cast<QWidget*>(watched)->window())) {
                event->accept();
                return true;
            }
            if (watched->isWindowType())
                return HoldAtWindow(static_cast<QWindow*>(watched), event);
        }
        switch (event->type()) {
        case QEvent::KeyPress:
            return watched->isWidgetType() &&
                   OnKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
        case QEvent::EnabledChange:
            // The greyed box takes keys again: the keys held for it go once the window's work has
            // ended and its keyboard is back (at the event loop's next turn).
            if (watched == greyed_ && greyed_->isEnabled() && !held_.empty())
                Later();
            return false;
        case QEvent::Show:
            if (watched->isWidgetType())
                Shown(static_cast<QWidget*>(watched));
            return false;
        case QEvent::Paint:
            if (!boxes_.empty() && watched->isWidgetType())
                Painted(static_cast<QWidget*>(watched)->window());
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Given by the window system (a click the program replays is not the keeper's again).
            if (event->spontaneous() && watched->isWidgetType())
                ClickedWhileBoxUp(static_cast<QWidget*>(watched));
            return false;
        case QEvent::WindowActivate:
            if (answering_ && watched == coming_)
                Later();
            return false;
        default: return false;
        }
    }

    void Waiting()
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

    void HoldGivenBefore()
    {
        if (!waitMarked_ || draining_)
            return;
        draining_ = true;
        // What the window system has read is handed on, in order, as its events: the keys and clicks
        // among them come to their windows and are held there. A second turn takes what the first one
        // handed to Qt's own queue.
        for (int turn = 0; turn < 2; ++turn)
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                            QEventLoop::X11ExcludeTimers);
        draining_ = false;
        pressed_ = nullptr;
    }

    void WaitBoxShows(QWidget* box)
    {
        BoxShows(box);
        waitBoxes_.emplace_back(box);
    }

    void BoxShows(QWidget* box)
    {
        HoldGivenBefore();
        Forget(boxes_);
        const bool first = boxes_.empty() && std::none_of(held_.begin(), held_.end(), [](const Held& h) {
                               return h.kind == Kind::OnBox;
                           });
        boxes_.emplace_back(box);
        if (!first)
            return;
        // Where the keeper was typing as the box rose: the characters typed on it go there.
        QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        QWidget* focus = owner ? owner->focusWidget() : nullptr;
        place_ = FocusKeeper::TypingBox(focus) ? focus : nullptr;
        const auto* line = qobject_cast<QLineEdit*>(focus);
        placeSelected_ = line && !line->text().isEmpty() && line->selectedText() == line->text();
        over_ = owner;
        aim_ = place_;
        aimAway_ = false;
    }

    // The keeper clicked while a box is up. On the box, or anywhere but a box of the window it stands
    // over, the keeper's eyes are on the box: the characters typed from then are its own. On another
    // box of that window, the keeper has moved on to it: the characters typed from then as the box
    // rose go there, never to the box the keyboard was on before the click. On X the window system
    // drops a click on a window the box blocks before Qt sees it; BlockedKeys tells it here.
    void ClickedWhileBoxUp(QWidget* clicked)
    {
        if (!BoxUp() || !clicked)
            return;
        QWidget* to = ClickFocusOf(clicked);
        const bool aBox = !IsBox(clicked->window()) && over_ && clicked->window() == over_ &&
                          FocusKeeper::TypingBox(to) && to->isVisible();
        aim_ = aBox ? to : nullptr;
        aimAway_ = !aBox;
    }

    void BoxAnswered(QWidget* box)
    {
        boxes_.erase(std::remove(boxes_.begin(), boxes_.end(), box), boxes_.end());
        Forget(boxes_);
        ForgetSeen(box);
        // What the answer's handler does next is to come: the window the box stood over, unless the
        // handler opens another one.
        QWidget* over = box->parentWidget() ? box->parentWidget()->window() : QApplication::activeWindow();
        Awaiting(over == box ? nullptr : over, nullptr);
    }

    // A box that only waited (for a share): the action that showed it goes on, and no window comes of
    // its answer; what was typed on it goes where the keeper was typing.
    void WaitBoxGone(QWidget* box)
    {
        boxes_.erase(std::remove(boxes_.begin(), boxes_.end(), box), boxes_.end());
        Forget(boxes_);
        ForgetSeen(box);
        waitBoxes_.erase(std::remove(waitBoxes_.begin(), waitBoxes_.end(), box), waitBoxes_.end());
        Forget(waitBoxes_);
        Flush();
    }

    void ActionOpens(QWidget* from, QWidget* coming) { Awaiting(from ? from->window() : nullptr, coming); }

    // On X, the box that takes the keys the window system sends to the windows it blocks.
    QWidget* BoxUp() const
    {
        for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
            if (*it && (*it)->isVisible())
                return *it;
        return nullptr;
    }

private:
    // From an action in `owner` (an answer, a button) until the window that comes has the keyboard:
    // the keys typed on `owner`, and on every window the chain of actions went through since the first
    // of them, are held for the window that comes.
    void Awaiting(QWidget* owner, QWidget* coming)
    {
        if (!answering_)
            owners_.clear();
        Forget(owners_);
        if (owner && std::find(owners_.begin(), owners_.end(), owner) == owners_.end())
            owners_.emplace_back(owner);
        answering_ = true;
        waitedEnough_ = false;
        patience_->stop();
        coming_ = coming ? coming : owner;
        ++handlersRunning_;
        const QPointer<Keys> self(this);
        (new Returned([self] {
            if (self)
                self->HandlerReturned();
        }))->deleteLater();
    }

    static void Forget(std::vector<QPointer<QWidget>>& boxes)
    {
        boxes.erase(std::remove(boxes.begin(), boxes.end(), nullptr), boxes.end());
    }

    bool IsOwner(const QWidget* window) const
    {
        return std::find(owners_.begin(), owners_.end(), window) != owners_.end();
    }

    bool IsBox(const QWidget* window) const
    {
        return std::find(boxes_.begin(), boxes_.end(), window) != boxes_.end();
    }

    // A box is on the screen from its first painting: the keeper can see it from then on.
    void Painted(QWidget* window)
    {
        if (!IsBox(window) || std::any_of(seen_.begin(), seen_.end(), [window](const auto& s) {
                return s.first == window;
            }))
            return;
        seen_.emplace_back(window, Now());
    }

    void ForgetSeen(QWidget* box)
    {
        seen_.erase(std::remove_if(seen_.begin(), seen_.end(),
                                   [box](const auto& s) { return !s.first || s.first == box; }),
                    seen_.end());
    }

    // The box is rising: not painted yet, or painted less than a moment ago. The keeper cannot have
    // seen it yet.
    bool Rising(const QWidget* box) const
    {
        for (const auto& [seen, at] : seen_)
            if (seen == box)
                return Now() - at < kRiseMs;
        return true;
    }

    // The window's inputs are greyed under its keyboard: its box was greyed with the keyboard on it,
    // and the keyboard is on nothing that takes keys.
    bool Greyed(QWidget* window) const
    {
        if (!greyed_ || greyed_->window() != window || greyed_->isEnabled() || !window->isVisible())
            return false;
        QWidget* focus = window->focusWidget();
        return !focus || focus == window || !focus->isEnabled();
    }

    bool HeldFor(const QWidget* window) const
    {
        return std::any_of(held_.begin(), held_.end(),
                           [window](const Held& h) { return h.kind == Kind::Greyed && h.window == window; });
    }

    // Something the keeper gave to `handle` before a box showed, taken out of the window system's queue:
    // held for where it was aimed. A window the box stands over is left as it is.
    bool HoldAtWindow(QWindow* handle, QEvent* event)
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

    void WaitReturned()
    {
        waitMarked_ = false;
        Flush();
    }

    // What was given during a wait goes once the action has returned and no box stands.
    bool WaitedReady() const { return !waitMarked_ && !draining_ && !BoxUp(); }

    // Gives again what was held during a wait, where it was aimed: the first key of a window's run in the
    // box that had the keyboard, the next ones wherever the keys and clicks before them left it.
    void Replay(const Held& h)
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
        QMouseEvent mouse(h.type, h.at, target->mapTo(window, h.at), h.global, h.button, h.buttons,
                          h.modifiers);
        QCoreApplication::sendEvent(target, &mouse);
    }

    bool OnKey(QWidget* w, QKeyEvent* key)
    {
        if (key == resending_ || OnlyModifier(key->key()))
            return false;
        QWidget* window = w->window();
        if (IsBox(window)) {
            // Answering the box is the box's own; a character typed as it rose was meant for the
            // window under it. One typed once the keeper could see the box, or after a click that took
            // the keeper's aim off the window's boxes, is the box's: it has no use for it, and nothing
            // of it reaches the window. A box that only waits asks nothing: the keeper types on for the
            // window, where the keeper aims, as while a drawing runs.
            if (!Character(key))
                return false;
            const bool waits = std::find(waitBoxes_.begin(), waitBoxes_.end(), window) != waitBoxes_.end();
            if (!waits && (!Rising(window) || aimAway_))
                return false;
            Hold(Kind::OnBox, nullptr, key);
            held_.back().aimed = aim_;
            return true;
        }
        if (answering_) {
            // A window that came has the keyboard (the tool opened, a dialog the handler waits on, a
            // menu): the keeper types there now, after the keys held for it.
            const bool cameElsewhere = !IsOwner(window) && window->isActiveWindow();
            if (cameElsewhere && window == coming_)
                Flush();
            if (!cameElsewhere || (window == coming_ && answering_)) {
                Hold(Kind::AfterAnswer, nullptr, key);
                return true;
            }
            return false;
        }
        if (HeldFor(window)) {
            Flush();
            if (HeldFor(window)) {
                Hold(Kind::Greyed, window, key);
                return true;
            }
        }
        if (Greyed(window)) {
            Hold(Kind::Greyed, window, key);
            return true;
        }
        return false;
    }

    void Hold(Kind kind, QWidget* window, const QKeyEvent* key)
    {
        Held h;
        h.kind = kind;
        h.window = window;
        h.key = key->key();
        h.modifiers = key->modifiers();
        h.text = key->text();
        h.autoRepeat = key->isAutoRepeat();
        h.count = ushort(std::max(1, key->count()));
        held_.push_back(std::move(h));
    }

    void Later()
    {
        QTimer::singleShot(0, this, [this] { Flush(); });
    }

    void Shown(QWidget* w)
    {
        if (!answering_ || !w->isWindow() || IsBox(w) || w->testAttribute(Qt::WA_ShowWithoutActivating))
            return;
        const Qt::WindowType type = w->windowType();
        // A tool or a dialog; not a tooltip, a menu or a list's drop-down.
        if (type == Qt::Window || type == Qt::Dialog)
            coming_ = w;
    }

    void FocusMoved(QWidget* old, QWidget* now)
    {
        // The keyboard left a box greyed under it, for nothing or for another window.
        if (old && FocusKeeper::TypingBox(old) && !old->isEnabled() && old->window()->isVisible() &&
            (!now || now->window() != old->window()))
            greyed_ = old;
        else if (now && now == greyed_ && now->isEnabled())
            greyed_ = nullptr;
    }

    void HandlerReturned()
    {
        if (--handlersRunning_ > 0)
            return;
        patience_->start();
        Flush();
    }

    // The window that comes after the last answer has the keyboard: a window the handler opened, as
    // soon as it is active; the window the box stood over, once the handler has returned. One that
    // never becomes active is waited for a while, then takes its keys all the same.
    bool ComingReady() const
    {
        if (!boxes_.empty())
            return false;
        if (coming_ && !IsOwner(coming_) && coming_->isVisible() && coming_->isActiveWindow())
            return true;
        return handlersRunning_ == 0 &&
               (!coming_ || !coming_->isVisible() || coming_->isActiveWindow() || waitedEnough_);
    }

    // Where the keyboard of the window that comes is, given back to its box when it is on nothing.
    QWidget* ComingKeyboard() const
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

    enum class Ready { Wait, Go, Gone };

    Ready Where(const Held& h, QWidget*& to)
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
    void Flush()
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

    void Deliver(QWidget* to, const Held& key)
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

    std::deque<Held> held_;
    // The message boxes up, and where the keeper was typing as the first of them rose.
    std::vector<QPointer<QWidget>> boxes_;
    QPointer<QWidget> place_;
    bool placeSelected_ = false;
    // The window the first box stands over, and where the characters typed as a box rose go: where
    // the keeper was typing, else the box clicked since; aimAway_ once a click took the aim off the
    // window's boxes (the characters are then the box's).
    QPointer<QWidget> over_;
    QPointer<QWidget> aim_;
    bool aimAway_ = false;
    // When each box up was first painted.
    std::vector<std::pair<QPointer<QWidget>, qint64>> seen_;
    // The boxes up that only wait for a share.
    std::vector<QPointer<QWidget>> waitBoxes_;
    // From an answer until the window that comes has the keyboard.
    bool answering_ = false;
    int handlersRunning_ = 0;
    QPointer<QWidget> coming_;
    // The windows the chain of actions went through: the launcher, the tool whose box was answered.
    std::vector<QPointer<QWidget>> owners_;
    QTimer* patience_ = nullptr;
    bool waitedEnough_ = false;
    // The box whose greying took its window's keyboard away.
    QPointer<QWidget> greyed_;
    bool flushing_ = false;
    QKeyEvent* resending_ = nullptr;
    // From the first turn of a wait's painting until its action has returned.
    bool waitMarked_ = false;
    // While what was given before a box is taken out of the window system's queue.
    bool draining_ = false;
    QPointer<QWidget> pressed_;
    // The window whose held keys and clicks are being given again.
    QPointer<QWidget> replayWindow_;
};

Keys* TheKeys = nullptr;

#ifdef PELVARION_HAVE_XCB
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
#endif

} // namespace

namespace TypeAhead {

void Start()
{
    if (!TheKeys && qApp) {
        TheKeys = new Keys;
#ifdef PELVARION_HAVE_XCB
        if (QGuiApplication::platformName() == QStringLiteral("xcb"))
            qApp->installNativeEventFilter(new BlockedKeys);
#endif
    }
}

bool OnEvent(QObject* watched, QEvent* event)
{
    return TheKeys && TheKeys->OnEvent(watched, event);
}

void Waiting()
{
    if (TheKeys)
        TheKeys->Waiting();
}

void HoldGivenBefore()
{
    if (TheKeys)
        TheKeys->HoldGivenBefore();
}

void BoxShows(QWidget* box)
{
    if (TheKeys && box)
        TheKeys->BoxShows(box);
}

void WaitBoxShows(QWidget* box)
{
    if (TheKeys && box)
        TheKeys->WaitBoxShows(box);
}

void BoxAnswered(QWidget* box)
{
    if (TheKeys && box)
        TheKeys->BoxAnswered(box);
}

void WaitBoxGone(QWidget* box)
{
    if (TheKeys && box)
        TheKeys->WaitBoxGone(box);
}

void ActionOpens(QWidget* from, QWidget* coming)
{
    if (TheKeys)
        TheKeys->ActionOpens(from, coming);
}

void SetClockForTests(std::function<qint64()> now)
{
    ClockForTests() = std::move(now);
}

} // namespace TypeAhead
