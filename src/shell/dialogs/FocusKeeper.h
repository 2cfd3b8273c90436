#pragma once

// The keyboard never falls onto a control by accident. When the control that has the keyboard is
// disabled or hidden (a button that disables itself once it has done its work, a frame hidden by its
// own button), Qt hands the keyboard on to the next control of the window, often another button, on
// which a Space the keeper types next acts: in the Log Book, "Ajouter" disabled itself and a Space
// then deleted the record just added. Instead the keyboard goes back to the box the keeper last typed
// in, else to the window's first box the keeper can type in; a window with no such box keeps it on no
// control (a key then does nothing). The keeper's own Tab and clicks, and the moves a handler makes
// with setFocus, are left as they are.

class QWidget;

namespace FocusKeeper {

// Puts the rule in force for every window of the program (once; later calls do nothing). Needs the
// application object.
void Install();

// The box of `window` the keeper last typed in, while it can still take the keyboard; else null.
QWidget* LastTyped(QWidget* window);
// Where the keyboard goes back to in `window`: the box last typed in, else its first box the keeper can
// type in (in the Tab order); null when it has none.
QWidget* TypingPlace(QWidget* window);

} // namespace FocusKeeper
