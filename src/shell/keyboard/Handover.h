#pragma once

// A box the program gives the keyboard to shows its text selected, as Tab leaves it, so that the
// keeper's first key replaces what is shown: at a window's opening (each time it shows, until the
// keeper acts in it: the first control that takes the keyboard from the program, and the one the
// keyboard comes back to once a box raised while the window loads is answered) and when the keyboard
// is handed back (Give). A box the keeper is typing in is never selected, and a box the keeper clicks
// into keeps the cursor where the click put it. A scroll area always shows the control that has the
// keyboard, however it came there: a window opened again scrolled as it was left, a refusal's box, a
// hand-back; a control of a frame's first row shows with the frame's title. The keeper's click needs
// no scrolling: the control shows where it was clicked.
//
// The rule is in force in every window once Keyboard::Install has run (shell/keyboard/Keyboard.h).

class QEvent;
class QFocusEvent;
class QObject;
class QWidget;

namespace Handover {

// The program hands the keyboard to `control`: it takes the focus (at once, or when its window is
// active again), a box shows its text selected unless the keeper is typing in it, and the scroll areas
// it stands in show it.
void Give(QWidget* control);

// The keeper has not acted in `window` since it showed: a box the keyboard is on there is replaced by
// the keeper's first key.
bool Opening(const QWidget* window);

// Keyboard's one filter hands the rule the windows shown, the keeper's keys and clicks, and the
// controls that take the keyboard.
void OnShow(QObject* watched, const QEvent* event);
void OnKeeperActs(QObject* watched);
void OnFocusIn(QObject* watched, const QFocusEvent* event);

} // namespace Handover
