#pragma once

// No key the keeper types is lost while the program works. The keeper types at a person's pace; the
// program answers when it can, and a key that reaches a control with no use for it is gone:
//   - a window that greys its inputs while it works and lets events run (a drawing) drops the keys
//     typed meanwhile. They are held, and go in order, once its inputs take keys again, to the box
//     the keyboard is then on: the box the keeper is typing in, which ends with exactly what was typed;
//   - a message box has no use for the characters typed on it as it rises (within a moment of its
//     first painting, before the keeper can have seen it), meant for the window under it. They are
//     held, and go once the last box is answered where the keeper was typing when the first box rose,
//     a box then shown selected being replaced as by a first key; or, when the keeper clicked another
//     box of that window since, to that box, never to the one the keyboard was on before the click.
//     The characters typed once the keeper could see the box, or after a click on anything else, are
//     the box's: nothing of them reaches the window. A box that only waits for a share asks nothing:
//     what is typed on it goes to the window however late;
//   - the keys typed after a box is answered and before the window that comes has the keyboard (the
//     tool the answer opens, else the window the box stood over) went to whichever window still had
//     it. They are held until the handler of the answer has returned and that window is active, and go
//     to its keyboard, in order. An action that opens a window (a launcher's button) is the same
//     moment, and so is the whole chain of them: the button, its question, the tool, the tool's own
//     boxes at its opening;
//   - on X, a key the window system sends to a window a message box blocks (the box shows, and the
//     window manager has not given it the keyboard yet) reaches no control: it goes to the box, as a
//     key typed on it.
//   - while the window thread waits in the keeper's action (a save on a share, the looks before a
//     file dialog), the keys and clicks given meanwhile stay in the window system's queue; a box that
//     comes before the action ends (the wait's own box, a message) would take them, or drop them on
//     the window it blocks. They are taken out of the queue as the box is about to show, held, and
//     once the action has returned land where they were aimed: the keys in the box that had the
//     keyboard (a Tab or a click among them moving it as it would have), the clicks on what was under
//     the pointer, a window's close box closing it.
// The keys held longest wait a few seconds for a window that never becomes active: then they go to
// it all the same.
//
// The rule is in force in every window once Keyboard::Install has run (shell/keyboard/Keyboard.h);
// the message boxes (shell/dialogs/MsgBox.h) tell it when they show and when they are answered.

#include <QtGlobal>
#include <functional>

class QEvent;
class QObject;
class QWidget;

namespace TypeAhead {

// A message box shows over the window the keeper works in: the characters typed on it as it rises are
// kept for the window.
void BoxShows(QWidget* box);
// A box that only waits for a share shows: it asks nothing, and every character typed on it is kept
// for the window, whenever it is typed.
void WaitBoxShows(QWidget* box);
// The box was answered and has closed.
void BoxAnswered(QWidget* box);
// The box that only waited for a share is gone: the action that showed it goes on (no window comes of
// its answer), and the characters typed on it go where the keeper was typing.
void WaitBoxGone(QWidget* box);
// The window thread waits (a turn of a wait's painting) in the keeper's action under way: a box that
// comes before the action returns takes nothing given before it showed. Called at the action's own
// level, never from an event handled during the wait.
void Waiting();
// A window of the program's own is about to show (a box, a file dialog): when the action under way
// waited, what the keeper gave before it, still in the window system's queue, is held for where it was
// aimed (BoxShows does it itself).
void HoldGivenBefore();
// The keeper's action in `from` (a button pressed) opens a window, or brings `coming` forward: the keys
// typed from now until that window has the keyboard are held for it, as after an answered box. Called
// as the action's handler begins.
void ActionOpens(QWidget* from, QWidget* coming = nullptr);

// Keyboard's one filter hands the rule every event of the program before the other rules; true when
// the rule took the event (a key held for later).
bool OnEvent(QObject* watched, QEvent* event);
void Start();

// The steady clock, in milliseconds, that tells how long a box has been on the screen; a test gives
// its own to let the keeper's time pass without waiting. An empty function: the real clock again.
void SetClockForTests(std::function<qint64()> now);

} // namespace TypeAhead
