#pragma once

// Tab goes from one box the keeper can type in to the next. A text box that is read-only (a line, a
// multi-line text) only shows what the window wrote: Tab passes it by, while a click still gives it
// the focus, so that its text can be selected and copied. The rule follows the box whichever way it
// became read-only, before it is first shown and whenever a window makes it read-only or editable
// again at run time; made editable, the box takes back the focus policy it had. A box whose window
// chose to keep it from any focus (Qt::NoFocus) keeps that choice. A box of many lines passes Tab on
// to the next box too, as a box of one line does: Tab is never typed into it.
//
// The rule is in force in every window once Keyboard::Install has run (shell/keyboard/Keyboard.h);
// a window needs nothing of its own for it.

class QEvent;
class QObject;

namespace TabChain {

// Keyboard's one filter hands the rule a box polished before it first shows, or made read-only or
// editable.
void OnEvent(QObject* watched, QEvent* event);

} // namespace TabChain
