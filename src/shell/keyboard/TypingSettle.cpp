#include "shell/keyboard/TypingSettle.h"

#include "shell/keyboard/ActionMessages.h"
#include "shell/keyboard/WindowState.h"
#include "shell/platform/DialogHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

const char* const kWatched = "pelvarionTypingSettles";

int DelayFromEnvironment()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("PELVARION_TYPING_SETTLE_MS", &ok);
    return ok && ms > 0 ? ms : 700;
}

// One box typed in since the window's typing last settled.
struct Record {
    QPointer<QLineEdit> box;
    // The window before the last key that changed the typed text, what that key changed in it, and the
    // typed box before it.
    WindowState before;
    WindowState after;
    QString typedBefore;
    // The box as the keeper left it after its last key.
    QString left;
    // A message was held back or a write undone during that key: its handlers run again at the pause.
    bool owes = false;
    // The same when the keeper left the box for another one: its end of edit runs again at the pause.
    bool endOwes = false;
};

class Watcher : public QObject {
public:
    Watcher() : QObject(qApp)
    {
        qRegisterMetaType<QLineEdit*>();
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] { Settle(); });
        SetDialogGate([this](const DialogCall& call) { return HoldsBack(call); });
    }
    ~Watcher() override { SetDialogGate({}); }

    int delay = DelayFromEnvironment();
    bool urgent = false;
    TypingNotifier notifier;

    QLineEdit* Unsettled() const { return box_; }

    bool TypingIn(QWidget* window) const
    {
        if (!window || !window_)
            return false;
        if (window_ == window)
            return true;
        for (const Record& r : records_)
            if (r.box && window->isAncestorOf(r.box))
                return true;
        return false;
    }

    void Settle()
    {
        if (keyUnderWay_) {
            // A handler of the key let events through: the key ends first, then the typing settles.
            settleAfterKey_ = true;
            return;
        }
        if (!window_)
            return;
        std::vector<Record> records = std::move(records_);
        records_.clear();
        const QPointer<QWidget> settling = window_;
        const QPointer<QLineEdit> last = box_;
        box_ = nullptr;
        EndSession();
        window_ = nullptr;
        timer_->stop();
        // A box whose text a later key's handler rewrote holds no longer what the keeper left in it:
        // what it owed is moot. Judged before anything runs again.
        std::vector<bool> moot;
        for (const Record& r : records)
            moot.push_back(!r.box || r.box->text() != r.left);
        // What the keys held back runs now as the end of the keeper's typing: one action, whose
        // repeated messages show once (shell/keyboard/ActionMessages.h), so that the warning two boxes
        // feeding the same check each owe is read once.
        const ActionMessages::Within action;
        // The keeper typed some of these keys before seeing what the window's last settling said: that
        // is said, for the values it was about. Said again with the same words, it would tell the
        // keeper nothing new.
        if (std::exchange(typedBeforeSeen_, false) && settling == saidIn_)
            for (const auto& [box, answer] : said_)
                ActionMessages::Answered(box, answer);
        for (size_t i = 0; i < records.size(); ++i) {
            Record& r = records[i];
            if (moot[i] || !r.box)
                continue;
            if (r.owes)
                PlayAgain(r);
            else if (r.box->text() != r.left)
                r.box->setText(r.left); // a correction run for an earlier box wrote over the keeper's text
            if (r.endOwes && r.box)
                emit r.box->editingFinished();
        }
        said_ = ActionMessages::Said();
        saidIn_ = settling;
        emit notifier.Settled(last);
    }

    void TypedBeforeSeen(QWidget* window)
    {
        typedBeforeSeen_ = typedBeforeSeen_ || (window && window == saidIn_);
    }

    void Filtered(QLineEdit* box, const QString& from, const QString& kept)
    {
        if (keyUnderWay_ && box == box_ && from == expected_) {
            expected_ = kept;
            caret_ = box->cursorPosition();
        }
    }

    // An event of the program, from Keyboard's one filter, before any other rule sees it; true when
    // the typing takes it (a key delivered here, a handler's focus move held back).
    bool Filter(QObject* watched, QEvent* event)
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod: {
            if (event == resending_)
                return false;
            QLineEdit* box = WatchedBox(watched);
            if (!box) {
                // A key on anything else (a button reached by Tab, a list): the keeper is done typing.
                if (window_ && watched->isWidgetType() && event->type() == QEvent::KeyPress &&
                    !Typing::MovesOn(static_cast<QKeyEvent*>(event)->key()))
                    Settle();
                return false;
            }
            if (event->type() == QEvent::KeyPress) {
                switch (static_cast<QKeyEvent*>(event)->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // The keeper is done: the typing settles before the key does its usual work.
                    Settle();
                    return false;
                case Qt::Key_Tab:
                case Qt::Key_Backtab:
                    // Moving on to the next box is no pause: the wait starts again from this key.
                    if (window_ == box->window())
                        timer_->start(delay);
                    return false;
                default: break;
                }
            }
            Type(box, event);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A click into a text box of the window is moving on; a click on anything else is a pause.
            if (!window_ || !watched->isWidgetType())
                return false;
            QLineEdit* box = WatchedBox(watched);
            if (!box || box->window() != window_)
                Settle();
            return false;
        }
        case QEvent::FocusAboutToChange:
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            if (event == resending_)
                return false;
            // A handler of the key under way put the cursor in another box: no widget sees it move.
            if (HoldsFocusMove(watched, static_cast<QFocusEvent*>(event)))
                return true;
            if (event->type() != QEvent::FocusOut)
                return false;
            // The keeper left the box: typing there again begins from the window as it then stands.
            if (watched == sessionBox_.data()) {
                const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
                if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason)
                    EndSession();
            }
            // Leaving a typed box for another one is no pause: what its end of edit raises waits too.
            if (keyUnderWay_ || !window_)
                return false;
            QLineEdit* box = WatchedBox(watched);
            if (!box || box->window() != window_)
                return false;
            const auto it = std::find_if(records_.begin(), records_.end(),
                                         [box](const Record& r) { return r.box == box; });
            if (it == records_.end())
                return false;
            Leave(box, event);
            return true;
        }
        case QEvent::Shortcut:
            // A button or a menu reached by its shortcut acts on what was typed as it will be kept.
            if (window_)
                Settle();
            return false;
        default: return false;
        }
    }

private:
    static QLineEdit* WatchedBox(QObject* o)
    {
        auto* box = qobject_cast<QLineEdit*>(o);
        if (!box || box->isReadOnly() || !box->isEnabled())
            return nullptr;
        QWidget* window = box->window();
        return window && window->property(kWatched).toBool() ? box : nullptr;
    }

    bool HoldsFocusMove(QObject* watched, const QFocusEvent* event)
    {
        if (!focusHeldIn_ || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->reason()) {
        // The window's activation coming and going, a menu or a list opening, are not a handler's move.
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason: return false;
        // The keeper's own click or Tab, arrived while a handler let events run, is never undone. Qt
        // moves the cursor on with the Tab reason too when the control that has it is disabled or hidden
        // under the key: that move is no keeper's, and is held back as a handler's.
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
            if (widget->window() != focusHeldIn_)
                return false;
            if (event->type() != QEvent::FocusIn) {
                keeperLeaves_ = widget->isEnabled() && widget->isVisible();
                return !keeperLeaves_;
            }
            if (!keeperLeaves_) {
                keeperLeaves_ = true;
                return true;
            }
            keeperMoved_ = true;
            return false;
        default: return widget->window() == focusHeldIn_;
        }
    }

    // After a key (or the focus leaving a box) whose handlers put the cursor somewhere in the window:
    // the keeper's next keys go where they went before, so the cursor goes back there, unseen as the
    // move was. The move is made again when the handler runs again at the pause, just before the box
    // it goes with shows. True when a move was taken back.
    bool TakeBackFocusMove(QWidget* window, QWidget* before)
    {
        if (!window || !before)
            return false;
        QWidget* now = window->focusWidget();
        if (now == before || keeperMoved_)
            return false;
        if (before->window() != window || !before->isVisible() || !before->isEnabled() ||
            before->focusPolicy() == Qt::NoFocus) {
            // The box went away under the key and Qt moved the cursor on: that move stands, and both
            // boxes now hear of it.
            if (now && now == QApplication::focusWidget()) {
                const QPointer<QWidget> to(now);
                QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
                QCoreApplication::sendEvent(before, &out);
                if (to && to == QApplication::focusWidget()) {
                    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
                    QCoreApplication::sendEvent(to, &in);
                }
            }
            return false;
        }
        const QPointer<QWidget> previous = focusHeldIn_;
        focusHeldIn_ = window;
        before->setFocus(Qt::OtherFocusReason);
        focusHeldIn_ = previous;
        return true;
    }

    bool HoldsBack(const DialogCall& call)
    {
        if (!keyUnderWay_ || urgent)
            return false;
        if (call.kind != DialogKind::MessageBox && call.kind != DialogKind::MessageBoxEx)
            return false;
        heldBack_ = true;
        return true;
    }

    // The box's last key is played again as a change made by code: what that key changed in the window
    // and no later key changed goes back, quietly, to what it held before it, then the box takes its
    // final text, so that its handlers and those of the boxes they write run as they did, on what the
    // other boxes hold now; what they held back is shown now and their corrections are made.
    void PlayAgain(const Record& r)
    {
        const QPointer<QLineEdit> box = r.box;
        r.before.RestoreChanged(r.after, box);
        if (!box)
            return;
        const QString typed = r.left;
        if (!r.before.Empty() && r.typedBefore != typed) {
            {
                const QSignalBlocker quiet(box.data());
                box->setText(r.typedBefore);
            }
            box->setText(typed);
        } else if (box->text() != typed) {
            box->setText(typed);
        } else {
            emit box->textChanged(typed);
        }
    }

    Record& RecordOf(QLineEdit* box)
    {
        // The boxes run again in the order the keeper last typed in them.
        auto it =
            std::find_if(records_.begin(), records_.end(), [box](const Record& r) { return r.box == box; });
        if (it != records_.end()) {
            Record moved = std::move(*it);
            records_.erase(it);
            if (box->text() != moved.left) {
                // Rewritten by another box's handler since the keeper left it: what it owed is moot.
                moved = Record{};
                moved.box = box;
                moved.left = box->text();
            }
            records_.push_back(std::move(moved));
        } else {
            Record r;
            r.box = box;
            r.left = box->text();
            records_.push_back(std::move(r));
        }
        return records_.back();
    }

    // Delivers the key to the box here, so that what its handlers did is known once they are done.
    void Type(QLineEdit* box, QEvent* event)
    {
        QWidget* window = box->window();
        if (window_ && window_ != window)
            Settle(); // typing in another window: this one's keeper has moved on
        if (!window_) {
            records_.clear(); // left by a window deleted under its typing
            box_ = nullptr;
            window_ = window;
        }
        if (box_ != box) {
            box_ = box;
            RecordOf(box);
        }
        const bool goesOn = sessionBox_ == box;
        if (!goesOn) {
            // The keeper begins typing in this box: the window as it stands is the one every key's
            // rules start from, until the keeper leaves the box or the typing settles.
            sessionBox_ = box;
            session_ = WindowState::Take(window);
            sessionChanges_.reset();
            ++sessionSerial_;
        }
        // A number on the way ("1" before "1000") is a number too, and the rules of the box rewrote
        // other boxes for it: the window goes back, quietly, to how it stood before the keeper began
        // typing in the box, so that the rules of this key start from there as those of the whole
        // number put in at once do. A key delivered while a handler of another lets events run finds
        // that handler's window, which stays as it is.
        // Only what the keys changed is read and put back: a key costs what it changes, not what the
        // window holds.
        std::optional<WindowState> current;
        // Ended with the key, however it ends.
        QuietBoxes quiet;
        if (goesOn && !keyUnderWay_) {
            // What the last key left differing from that window, found as that key ended.
            current = sessionChanges_ ? *sessionChanges_ : session_.Changes(box);
            session_.Restore(*current, &quiet);
        }
        expected_ = box->text();
        caret_ = box->cursorPosition();
        // The window as the key finds it, for playing the key again when the typing settles.
        const WindowState before = session_;
        const int serial = sessionSerial_;
        const QString typedBefore = box->text();
        bool edited = false;
        const QMetaObject::Connection onEdit =
            connect(box, &QLineEdit::textEdited, this, [this, box, &edited](const QString& text) {
                // Emitted before textChanged, so before any handler: the keeper's own text.
                if (keyUnderWay_ && box == box_) {
                    expected_ = text;
                    caret_ = box->cursorPosition();
                    edited = true;
                }
            });
        const QPointer<QLineEdit> held(box);
        const QPointer<QWidget> heldWindow(window);
        const QPointer<QWidget> focusBefore(window->focusWidget());
        const bool outerKeeperMoved = keyUnderWay_ && keeperMoved_;
        heldBack_ = false;
        settleAfterKey_ = false;
        // The pause is counted from the end of the key: a handler that lets events through while it
        // works must not see the typing settle under it.
        timer_->stop();
        {
            // Put back however the delivery ends, an exception out of a handler included.
            struct Delivery {
                Watcher& w;
                QEvent* previous;
                QPointer<QWidget> previousHold;
                QMetaObject::Connection onEdit;
                ~Delivery()
                {
                    w.resending_ = previous;
                    w.keyUnderWay_ = false;
                    w.focusHeldIn_ = previousHold;
                    QObject::disconnect(onEdit);
                }
            } delivery{*this, resending_, focusHeldIn_, onEdit};
            keyUnderWay_ = true;
            resending_ = event;
            focusHeldIn_ = window;
            keeperLeaves_ = true;
            keeperMoved_ = false;
            QCoreApplication::sendEvent(box, event);
        }
        // A key that typed nothing (an arrow, a key the box refused) ran no rule: the window stays as
        // the last key left it.
        if (current && held && heldWindow && !edited && box->text() == typedBefore)
            current->Apply();
        quiet.End();
        const bool focusHeld = TakeBackFocusMove(heldWindow, focusBefore);
        // A key delivered inside this one's handlers told the keeper's move to its own end only.
        keeperMoved_ = keeperMoved_ || outerKeeperMoved;
        // The key was delivered (its propagation to the parents included): the outer delivery stops.
        event->accept();
        if (!held || !heldWindow || !window_) {
            // The box or its window went away under the key (or the typing settled in a handler).
            sessionChanges_.reset();
            if (box_ == box || !held)
                box_ = nullptr;
            records_.erase(
                std::remove_if(records_.begin(), records_.end(), [](const Record& r) { return !r.box; }),
                records_.end());
            if (records_.empty() || !heldWindow)
                Forget();
            else
                timer_->start(delay);
            return;
        }
        bool rewritten = false;
        if (box == box_ && box->text() != expected_) {
            // A handler wrote into the box under the keeper's fingers: the box keeps what was typed,
            // and the handler's own text comes back when the typing settles.
            const QSignalBlocker quiet(box);
            box->setText(expected_);
            box->setCursorPosition(caret_);
            rewritten = true;
        }
        // What the key left differing from the window it started from: read once, for playing the key
        // again at the pause and for putting the window back before the next key.
        std::optional<WindowState> changes;
        const auto changed = [&]() -> const WindowState& {
            if (!changes)
                changes = before.Changes(box);
            return *changes;
        };
        if (box == box_) {
            Record& r = records_.back();
            const bool owes = heldBack_ || rewritten || focusHeld;
            r.owes = edited ? owes : (r.owes || owes);
            if (edited) {
                r.before = before;
                r.typedBefore = typedBefore;
                r.after = changed();
            }
            r.left = box->text();
        }
        if (serial == sessionSerial_ && sessionBox_ == box)
            sessionChanges_ = changed();
        heldBack_ = false;
        timer_->start(delay);
        if (settleAfterKey_) {
            settleAfterKey_ = false;
            Settle();
        }
    }

    // Delivers the focus leaving a typed box as a key is delivered: a message its handlers raise is held
    // back and a write into the box is undone, and then its end of edit runs again at the pause.
    void Leave(QLineEdit* box, QEvent* event)
    {
        const QPointer<QLineEdit> held(box);
        const QPointer<QLineEdit> previousBox = box_;
        box_ = box; // the numeric filter of its handlers is the keeper's own text
        expected_ = box->text();
        caret_ = box->cursorPosition();
        heldBack_ = false;
        settleAfterKey_ = false;
        timer_->stop();
        // Qt names the box the focus goes to before the box it leaves hears of it.
        QWidget* const window = box->window();
        const QPointer<QWidget> goingTo(window->focusWidget());
        const bool outerKeeperMoved = keyUnderWay_ && keeperMoved_;
        {
            struct Delivery {
                Watcher& w;
                QEvent* previous;
                QPointer<QWidget> previousHold;
                ~Delivery()
                {
                    w.resending_ = previous;
                    w.keyUnderWay_ = false;
                    w.focusHeldIn_ = previousHold;
                }
            } delivery{*this, resending_, focusHeldIn_};
            keyUnderWay_ = true;
            resending_ = event;
            focusHeldIn_ = window;
            keeperLeaves_ = true;
            keeperMoved_ = false;
            QCoreApplication::sendEvent(box, event);
        }
        const bool focusHeld = held && goingTo != box && TakeBackFocusMove(window, goingTo);
        keeperMoved_ = keeperMoved_ || outerKeeperMoved;
        if (box_ == box)
            box_ = previousBox;
        if (held && window_) {
            bool rewritten = false;
            if (box->text() != expected_) {
                const QSignalBlocker quiet(box);
                box->setText(expected_);
                rewritten = true;
            }
            for (Record& r : records_)
                if (r.box == box && (heldBack_ || rewritten || focusHeld)) {
                    r.endOwes = true;
                    r.left = box->text();
                }
        }
        heldBack_ = false;
        if (window_)
            timer_->start(delay);
        if (settleAfterKey_) {
            settleAfterKey_ = false;
            Settle();
        }
    }

    void EndSession()
    {
        sessionBox_ = nullptr;
        session_ = WindowState();
        sessionChanges_.reset();
        ++sessionSerial_;
    }

    void Forget()
    {
        records_.clear();
        box_ = nullptr;
        EndSession();
        window_ = nullptr;
        timer_->stop();
    }

    QTimer* timer_ = nullptr;
    // The window being typed in, the box of the last key, and every box typed in since the last pause.
    QPointer<QWidget> window_;
    QPointer<QLineEdit> box_;
    std::vector<Record> records_;
    // The box the keeper is typing in, and the window as it stood when the keeper began.
    QPointer<QLineEdit> sessionBox_;
    WindowState session_;
    // What the window holds differing from it as the last key in the box left it; the session's number.
    std::optional<WindowState> sessionChanges_;
    int sessionSerial_ = 0;
    QString expected_;
    int caret_ = 0;
    bool heldBack_ = false;
    bool keyUnderWay_ = false;
    bool settleAfterKey_ = false;
    QEvent* resending_ = nullptr;
    // While a key (or the focus leaving a box) is delivered: the window whose focus moves are held back.
    QPointer<QWidget> focusHeldIn_;
    // The control the cursor is leaving under the key was the keeper's to leave (it still shows, it is
    // still enabled); the keeper moved the cursor (a click, Tab) during the key: that move stands.
    bool keeperLeaves_ = true;
    bool keeperMoved_ = false;
    // What the last settling said (its boxes and their answers), in which window; keys typed before
    // the keeper saw it are being typed there.
    std::map<QString, int> said_;
    QPointer<QWidget> saidIn_;
    bool typedBeforeSeen_ = false;
};

Watcher& W()
{
    static Watcher* watcher = new Watcher;
    return *watcher;
}

} // namespace

namespace Typing {

bool OnEvent(QObject* watched, QEvent* event)
{
    return W().Filter(watched, event);
}

void Watch(QWidget* window)
{
    W();
    window->setProperty(kWatched, true);
}

QLineEdit* Unsettled()
{
    return W().Unsettled();
}

bool MovesOn(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta: return true;
    default: return false;
    }
}

void Settle()
{
    W().Settle();
}

void SettleIn(QWidget* window)
{
    if (W().TypingIn(window))
        W().Settle();
}

void TypedBeforeSeen(QWidget* window)
{
    W().TypedBeforeSeen(window);
}

void Filtered(QLineEdit* box, const QString& from, const QString& kept)
{
    W().Filtered(box, from, kept);
}

int SettleDelay()
{
    return W().delay;
}

void SetSettleDelay(int ms)
{
    W().delay = ms > 0 ? ms : 1;
}

TypingNotifier* Notifier()
{
    return &W().notifier;
}

Urgent::Urgent() : saved_(W().urgent)
{
    W().urgent = true;
}

Urgent::~Urgent()
{
    W().urgent = saved_;
}

} // namespace Typing
