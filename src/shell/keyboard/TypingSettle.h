#pragma once

// Typing settles before a box speaks.
//
// Every keystroke in a box of a watched window (every tool window) still runs the box's handlers, so
// the results in the other boxes follow each key. But while the keeper is typing in the window:
//   - a message box, question or three-button dialog raised by the key is not shown: the handler gets
//     the answer of a box closed without a choice (OK for an OK-only box, No, Cancel, 0 for the
//     three-button dialog) and runs to its end as on that answer, so it never stops half-way and its
//     busy flags end as they always do;
//   - a handler that writes the box being typed in is undone once the key is handled: the box keeps
//     what the keeper typed (after the numeric filter, which keeps its place);
//   - a handler that puts the cursor in another box (a refusal naming its field) does not move it: the
//     keeper's next keys go on into the box being typed in, and no box sees the cursor come and go.
//     Only the handlers' moves are held back: a click of the keeper's or Tab that arrives while a
//     handler lets events run moves the cursor at once, and the next keys go where the keeper put it.
// The pause is the window's, not the box's: moving on to another box of the window (Tab, a click into
// it, or simply typing there) is no pause. The typing settles when no key was typed in any box of the
// window for the settle delay, at Enter, at a click (or a key, a shortcut) on anything that is not a
// text box of the window, or when the window closes. Then every box the keeper left owing (a message
// held back, a write undone or a cursor move held back during its last key) runs its change handlers
// once more on its final text, in the order the boxes were typed, this time as any change made by
// code: the messages show, the corrections are made and the cursor goes where the handlers put it, in
// their own order (a refusal's field gets the cursor as its box shows). A message that later keys made
// moot was raised by no later key, so it never shows; a box whose text a later key's handler rewrote
// is not run again; a plain message (OK only) that two boxes owe, as boxes feeding one check do, shows
// once.
// A number typed key by key passes numbers on the way ("1" before "1000"), and the box's rules rewrite
// other boxes for each of them. Before each further key in the box, the window goes back quietly to how
// it stood when the keeper began typing there (shell/keyboard/WindowState), so that the key's rules
// start from that window, as those of the whole number put in at once do; a key that types nothing
// leaves the window as the last key left it. Typing in the box begins again from the window as it
// stands once the keeper left the box or the typing settled.
// Changes made by code (loading, hand-offs, buttons) are not typing and behave as before.
//
// A handler needs nothing of its own for this: it raises its message with MsgBoxLogged / MsgBoxEx,
// writes its correction with setText and puts the cursor with setFocus, as it would anyway, and must
// not assume the message was seen by the time it returns (it runs again when the typing settles).

#include <QObject>
#include <QPointer>
#include <QString>

class QEvent;
class QLineEdit;
class QTimer;
class QWidget;

// Emits Settled(box) after the typing in a window settled (the handlers that owed a run have run
// again); `box` is the last box typed in.
class TypingNotifier : public QObject {
    Q_OBJECT
signals:
    void Settled(QLineEdit* box);
};

namespace Typing {

// The boxes of this window settle before they speak (ToolForm does this for every tool), once
// Keyboard::Install has put the keyboard's rules in force.
void Watch(QWidget* window);

// The box being typed in, with the typing of its window not settled yet; null when none.
QLineEdit* Unsettled();

// Keys that move on or only hold a modifier (Tab, Shift+Tab, Shift, Ctrl, Alt, AltGr, Meta): they
// type nothing into a box, and the keeper pressing them on a control is not yet done typing.
bool MovesOn(int key);

// Settles now the typing under way (as if the keeper paused); SettleIn only when it is in `window`.
void Settle();
void SettleIn(QWidget* window);

// Keys the keeper typed before seeing what the last settling of `window` said (typed on its box as
// it rose, held meanwhile) are about to be typed there: the settling of their typing does not say it
// again in the same words, as the keys typed before the box are part of the typing it was about.
void TypedBeforeSeen(QWidget* window);

// The numeric filter turned the keeper's text `from` into `kept`: in a box being typed in, that is
// still the keeper's own text, not a rewrite.
void Filtered(QLineEdit* box, const QString& from, const QString& kept);

// The pause that settles the typing (700 ms; tests shorten it).
int SettleDelay();
void SetSettleDelay(int ms);

TypingNotifier* Notifier();

// Keyboard's one filter hands the typing every key, click, focus move and shortcut of the program
// before the other rules; true when the typing took the event (it delivers a key itself, and holds
// back a handler's focus move under a key).
bool OnEvent(QObject* watched, QEvent* event);

// Error reports are shown at once, even under the typing: a fault must not wait nor be lost.
class Urgent {
public:
    Urgent();
    ~Urgent();
    Urgent(const Urgent&) = delete;
    Urgent& operator=(const Urgent&) = delete;

private:
    bool saved_;
};

} // namespace Typing
