#include "shell/dialogs/TypingSettle.h"

#include "shell/platform/DialogHost.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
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

class Watcher : public QObject {
public:
    Watcher() : QObject(qApp)
    {
        qRegisterMetaType<QLineEdit*>();
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] { Settle(); });
        qApp->installEventFilter(this);
        SetDialogGate([this](const DialogCall& call) { return HoldsBack(call); });
    }
    ~Watcher() override { SetDialogGate({}); }

    int delay = DelayFromEnvironment();
    bool urgent = false;
    TypingNotifier notifier;

    QLineEdit* Unsettled() const { return box_; }

    void Settle()
    {
        if (keyUnderWay_) {
            // A handler of the key moved the focus: the key ends first, then the box settles.
            settleAfterKey_ = true;
            return;
        }
        if (!box_)
            return;
        const QPointer<QLineEdit> box = box_;
        const bool owes = owes_;
        box_ = nullptr;
        owes_ = false;
        timer_->stop();
        // The last key is played again as a change made by code: the window's boxes go back, quietly,
        // to what they held before it, then the box takes its final text, so that its handlers and
        // those of the boxes they write run as they did, and what they held back is shown now and
        // their corrections are made.
        if (owes && box) {
            for (const auto& [other, text] : before_)
                if (other && other != box && other->text() != text) {
                    const QSignalBlocker quiet(other.data());
                    other->setText(text);
                }
            const QString typed = box->text();
            if (!before_.empty() && typedBefore_ != typed) {
                {
                    const QSignalBlocker quiet(box.data());
                    box->setText(typedBefore_);
                }
                box->setText(typed);
            } else {
                emit box->textChanged(typed);
            }
        }
        before_.clear();
        emit notifier.Settled(box);
    }

    void Filtered(QLineEdit* box, const QString& from, const QString& kept)
    {
        if (keyUnderWay_ && box == box_ && from == expected_) {
            expected_ = kept;
            caret_ = box->cursorPosition();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod: {
            if (event == resending_)
                return false;
            QLineEdit* box = WatchedBox(watched);
            if (!box)
                return false;
            if (event->type() == QEvent::KeyPress) {
                switch (static_cast<QKeyEvent*>(event)->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Tab:
                case Qt::Key_Backtab:
                    // The keeper is done with the box: it settles before the key does its usual work.
                    Settle();
                    return false;
                default: break;
                }
            }
            if (box_ && box_ != box)
                Settle();
            Type(box, event);
            return true;
        }
        case QEvent::FocusOut:
            // A handler of the key that moves the focus (a list refilled, a frame redrawn) is no
            // keeper leaving the box: that typing goes on.
            if (box_ && watched == box_ && !keyUnderWay_)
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

    bool HoldsBack(const DialogCall& call)
    {
        if (!keyUnderWay_ || urgent)
            return false;
        if (call.kind != DialogKind::MessageBox && call.kind != DialogKind::MessageBoxEx)
            return false;
        heldBack_ = true;
        return true;
    }

    // Delivers the key to the box here, so that what its handlers did is known once they are done.
    void Type(QLineEdit* box, QEvent* event)
    {
        if (!box_) {
            box_ = box;
            owes_ = false;
        }
        expected_ = box->text();
        caret_ = box->cursorPosition();
        // The window's boxes as the key finds them, for playing the key again when the typing settles.
        std::vector<std::pair<QPointer<QLineEdit>, QString>> before;
        for (QLineEdit* other : box->window()->findChildren<QLineEdit*>())
            before.emplace_back(other, other->text());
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
                QMetaObject::Connection onEdit;
                ~Delivery()
                {
                    w.resending_ = previous;
                    w.keyUnderWay_ = false;
                    QObject::disconnect(onEdit);
                }
            } delivery{*this, resending_, onEdit};
            keyUnderWay_ = true;
            resending_ = event;
            QCoreApplication::sendEvent(box, event);
        }
        // The key was delivered (its propagation to the parents included): the outer delivery stops.
        event->accept();
        if (!held) {
            box_ = nullptr;
            timer_->stop();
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
        owes_ = edited ? (heldBack_ || rewritten) : (owes_ || heldBack_ || rewritten);
        if (edited) {
            before_ = std::move(before);
            typedBefore_ = typedBefore;
        }
        heldBack_ = false;
        timer_->start(delay);
        if (settleAfterKey_) {
            settleAfterKey_ = false;
            Settle();
        }
    }

    QTimer* timer_ = nullptr;
    QPointer<QLineEdit> box_;
    QString expected_;
    int caret_ = 0;
    // The window's boxes before the last key that changed the typed text, and the typed box then.
    std::vector<std::pair<QPointer<QLineEdit>, QString>> before_;
    QString typedBefore_;
    bool owes_ = false;
    bool heldBack_ = false;
    bool keyUnderWay_ = false;
    bool settleAfterKey_ = false;
    QEvent* resending_ = nullptr;
};

Watcher& W()
{
    static Watcher* watcher = new Watcher;
    return *watcher;
}

} // namespace

namespace Typing {

void Watch(QWidget* window)
{
    W();
    window->setProperty(kWatched, true);
}

QLineEdit* Unsettled()
{
    return W().Unsettled();
}

void Settle()
{
    W().Settle();
}

void SettleIn(QWidget* window)
{
    QLineEdit* box = W().Unsettled();
    if (box && window && (box->window() == window || window->isAncestorOf(box)))
        W().Settle();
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
