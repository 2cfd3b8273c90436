#include "shell/keyboard/TypeAhead.h"

#include "shell/keyboard/FocusKeeper.h"
#include "shell/keyboard/TypeAheadKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <utility>

namespace TypeAheadKeys {

std::function<qint64()>& ClockForTests()
{
    static std::function<qint64()> clock;
    return clock;
}

qint64 Now()
{
    if (const std::function<qint64()>& clock = ClockForTests())
        return clock();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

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

QWidget* WidgetOf(const QWindow* handle)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w->windowHandle() == handle)
            return w;
    return nullptr;
}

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

Keys* TheKeys = nullptr;

Keys::Keys() : QObject(qApp)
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

bool Keys::OnEvent(QObject* watched, QEvent* event)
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
    case QEvent::KeyPress: {
        if (!watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        return OnKey(static_cast<QWidget*>(watched), key, TypedAt(key));
    }
    case QEvent::KeyRelease:
        if (watched->isWidgetType())
            TypedAt(static_cast<QKeyEvent*>(event));
        return false;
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

void Keys::BoxAnswered(QWidget* box)
{
    boxes_.erase(std::remove(boxes_.begin(), boxes_.end(), box), boxes_.end());
    Forget(boxes_);
    ForgetSeen(box);
    // What the answer's handler does next is to come: the window the box stood over, unless the
    // handler opens another one.
    QWidget* over = box->parentWidget() ? box->parentWidget()->window() : QApplication::activeWindow();
    Awaiting(over == box ? nullptr : over, nullptr);
}

void Keys::ActionOpens(QWidget* from, QWidget* coming)
{
    Awaiting(from ? from->window() : nullptr, coming);
}

// On X, the box that takes the keys the window system sends to the windows it blocks.
QWidget* Keys::BoxUp() const
{
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it)
        if (*it && (*it)->isVisible())
            return *it;
    return nullptr;
}

// From an action in `owner` (an answer, a button) until the window that comes has the keyboard:
// the keys typed on `owner`, and on every window the chain of actions went through since the first
// of them, are held for the window that comes.
void Keys::Awaiting(QWidget* owner, QWidget* coming)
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

void Keys::Forget(std::vector<QPointer<QWidget>>& boxes)
{
    boxes.erase(std::remove(boxes.begin(), boxes.end(), nullptr), boxes.end());
}

bool Keys::IsOwner(const QWidget* window) const
{
    return std::find(owners_.begin(), owners_.end(), window) != owners_.end();
}

bool Keys::IsBox(const QWidget* window) const
{
    return std::find(boxes_.begin(), boxes_.end(), window) != boxes_.end();
}

bool Keys::OnKey(QWidget* w, QKeyEvent* key, qint64 typedAt)
{
    if (key == resending_ || OnlyModifier(key->key()))
        return false;
    QWidget* window = w->window();
    if (IsBox(window))
        return OnBoxKey(window, key, typedAt);
    if (answering_) {
        // A window that came has the keyboard (the tool opened, a dialog the handler waits on, a
        // menu): the keeper types there now, after the keys held for it.
        const bool cameElsewhere = !IsOwner(window) && window->isActiveWindow();
        if (cameElsewhere && window == coming_)
            Flush();
        if (!cameElsewhere || (window == coming_ && answering_)) {
            Hold(Kind::AfterAnswer, nullptr, key, typedAt);
            return true;
        }
        return false;
    }
    if (HeldFor(window)) {
        Flush();
        if (HeldFor(window)) {
            Hold(Kind::Greyed, window, key, typedAt);
            return true;
        }
    }
    if (Greyed(window)) {
        Hold(Kind::Greyed, window, key, typedAt);
        return true;
    }
    return false;
}

void Keys::Shown(QWidget* w)
{
    if (!answering_ || !w->isWindow() || IsBox(w) || w->testAttribute(Qt::WA_ShowWithoutActivating))
        return;
    const Qt::WindowType type = w->windowType();
    // A tool or a dialog; not a tooltip, a menu or a list's drop-down.
    if (type == Qt::Window || type == Qt::Dialog)
        coming_ = w;
}

void Keys::FocusMoved(QWidget* old, QWidget* now)
{
    // The keyboard left a box greyed under it, for nothing or for another window.
    if (old && FocusKeeper::TypingBox(old) && !old->isEnabled() && old->window()->isVisible() &&
        (!now || now->window() != old->window()))
        greyed_ = old;
    else if (now && now == greyed_ && now->isEnabled())
        greyed_ = nullptr;
}

} // namespace TypeAheadKeys

using TypeAheadKeys::Keys;
using TypeAheadKeys::TheKeys;

namespace TypeAhead {

void Start()
{
    if (!TheKeys && qApp) {
        TheKeys = new Keys;
        TypeAheadKeys::StartBlockedKeys();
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
    TypeAheadKeys::ClockForTests() = std::move(now);
    if (TheKeys)
        TheKeys->ClockSet();
}

} // namespace TypeAhead
