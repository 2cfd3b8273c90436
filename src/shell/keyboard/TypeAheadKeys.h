#pragma once

// What the files of the type-ahead share among themselves (TypeAhead.cpp, the rule's entry and the
// answers that bring a window; TypeAheadRise.cpp, the characters typed as a box rises;
// TypeAheadWaited.cpp, what was given while the window thread waited; TypeAheadQueue.cpp, the held keys
// and their delivery; TypeAheadX11.cpp, the keys X sends to a window a box blocks): no other file
// includes it.

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class QTimer;
class QWindow;

namespace TypeAheadKeys {

// Long enough for a window manager on a busy machine to make the window that comes active; short
// enough that a keeper whose window never became active soon sees the keys land in it all the same.
constexpr int kPatienceMs = 3000;

// A box that rises under the keeper's hands is not seen at once: a person takes about a quarter of a
// second to notice a window that appears, and the fingers finish the keys already on their way before
// they stop. The characters typed within this moment of the box's first painting were meant for the
// window; a keeper who types a second after the box showed has seen it, and types on it.
constexpr qint64 kRiseMs = 500;

// A key's moment and its handling further apart than any busy machine keeps them: the window system's
// clock was set anew (X's wraps every seven weeks).
constexpr qint64 kLongestDelayMs = 30000;

// The steady clock the moments of the keeper's typing are told on.
qint64 Now();
std::function<qint64()>& ClockForTests();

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
    // When the keeper typed it, on the steady clock (Keys::TypedAt).
    qint64 typedAt = 0;
};

// A key that only holds a modifier types nothing: it goes where it goes.
bool OnlyModifier(int key);
// A character, which a message box has no use for: its buttons take Space, Entrée, Escape, Tab and
// the arrows.
bool Character(const QKeyEvent* key);
// Tab or Shift+Tab alone: a move to the next or the previous box.
bool TabKey(const QKeyEvent* key);
void SelectAll(QWidget* w);
bool CanTake(const QWidget* w);
// The program's window shown in `handle`.
QWidget* WidgetOf(const QWindow* handle);
// The control a click gives the keyboard to, as the window system's click does: the first of the
// clicked control and those holding it that takes the keyboard on a click; null when none does.
QWidget* ClickFocusOf(QWidget* clicked);
void GiveClickFocus(QWidget* clicked);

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
    Keys();
    bool OnEvent(QObject* watched, QEvent* event);
    void Waiting();
    void HoldGivenBefore();
    void WaitBoxShows(QWidget* box);
    void BoxShows(QWidget* box);
    void ClickedWhileBoxUp(QWidget* clicked);
    void BoxAnswered(QWidget* box);
    void WaitBoxGone(QWidget* box);
    void ActionOpens(QWidget* from, QWidget* coming);
    QWidget* BoxUp() const;
    // The steady clock was replaced (a test's own): what was learnt of the window system's is forgotten.
    void ClockSet();

private:
    // The answers and actions that bring a window; the keys a window takes (TypeAhead.cpp).
    void Awaiting(QWidget* owner, QWidget* coming);
    static void Forget(std::vector<QPointer<QWidget>>& boxes);
    bool IsOwner(const QWidget* window) const;
    bool IsBox(const QWidget* window) const;
    bool OnKey(QWidget* w, QKeyEvent* key, qint64 typedAt);
    void Shown(QWidget* w);
    void FocusMoved(QWidget* old, QWidget* now);

    // The hold of the characters typed as a box rises (TypeAheadRise.cpp).
    void Painted(QWidget* window);
    void ForgetSeen(QWidget* box);
    bool Rising(const QWidget* box, qint64 typedAt) const;
    // A key on a box: true when held for the window under it.
    bool OnBoxKey(QWidget* box, const QKeyEvent* key, qint64 typedAt);
    qint64 TypedAt(const QInputEvent* key);

    // What was given while the window thread waited, given again (TypeAheadWaited.cpp).
    bool HoldAtWindow(QWindow* handle, QEvent* event);
    void WaitReturned();
    bool WaitedReady() const;
    void Replay(const Held& h);

    // The held keys, delivered in order where they go (TypeAheadQueue.cpp).
    Held& Hold(Kind kind, QWidget* window, const QKeyEvent* key, qint64 typedAt);
    void Later();
    void HandlerReturned();
    bool Greyed(QWidget* window) const;
    bool HeldFor(const QWidget* window) const;
    bool ComingReady() const;
    QWidget* ComingKeyboard() const;
    enum class Ready { Wait, Go, Gone };
    Ready Where(const Held& h, QWidget*& to);
    void Flush();
    void Deliver(QWidget* to, const Held& key);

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
    // The gaps between the last keys' moments, on the window system's clock, and their handling.
    std::deque<qint64> gaps_;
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

extern Keys* TheKeys;

// On X, the keys the window system sends to a window a box blocks go to the box (nothing elsewhere).
void StartBlockedKeys();

} // namespace TypeAheadKeys
