#pragma once

// The keyboard never falls onto a control by accident. When the control that has the keyboard is
// disabled or hidden (a button that disables itself once it has done its work, a frame hidden by its
// own button), Qt hands the keyboard on to the next control of the window, often another button, on
// which a Space the keeper types next acts: in the Log Book, "Ajouter" disabled itself and a Space
// then deleted the record just added. Instead the keyboard goes back to the box the keeper last typed
// in, else to the window's first box the keeper can type in (Handover::Give: its text selected); a
// window with no such box keeps it on no control (a key then does nothing). The keeper's own Tab and
// clicks, and the moves a handler makes with setFocus, are left as they are.
//
// The rule is in force in every window once Keyboard::Install has run (shell/keyboard/Keyboard.h).

class QEvent;
class QObject;
class QWidget;

namespace FocusKeeper {

// A box the keeper types in: a text box, a number box or a list one can type into, not read-only.
bool TypingBox(const QWidget* w);
// The first control of `window`, in the Tab order, that can take the keyboard (shows, is enabled, is
// reached by Tab); with `typingBox`, the first such box the keeper types in. Null when it has none.
QWidget* FirstInTabOrder(QWidget* window, bool typingBox);
// The box of `window` the keeper last typed in, while it can still take the keyboard; else null.
QWidget* LastTyped(QWidget* window);
// Where the keyboard goes back to in `window`: the box last typed in, else its first box the keeper can
// type in (in the Tab order); null when it has none.
QWidget* TypingPlace(QWidget* window);
// The control that has `window`'s keyboard as the rule leaves it: its focus widget, or where the
// keyboard goes back to when that control was hidden or disabled; null when the keyboard is on none.
QWidget* Holder(QWidget* window);

// A window opened again starts its keyboard afresh: the control it was left on at its closing is
// forgotten, so that hiding that control while the window loads hands nothing back.
void StartAfresh(QWidget* window);

// Keyboard's one filter starts the rule and hands it the keys typed, the windows deactivated and the
// controls disabled or hidden.
void Start();
void OnEvent(QObject* watched, QEvent* event);

} // namespace FocusKeeper
