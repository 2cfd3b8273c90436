#pragma once

// Tab goes from one box the keeper can type in to the next. A text box that is read-only (a line, a
// multi-line text) only shows what the window wrote: Tab passes it by, while a click still gives it
// the focus, so that its text can be selected and copied. The rule follows the box whichever way it
// became read-only, before it is first shown and whenever a window makes it read-only or editable
// again at run time; made editable, the box takes back the focus policy it had. A box whose window
// chose to keep it from any focus (Qt::NoFocus) keeps that choice. A box of many lines passes Tab on
// to the next box too, as a box of one line does: Tab is never typed into it.

namespace TabChain {

// Puts the rule in force for every window of the program (once; later calls do nothing). Needs the
// application object.
void Install();

} // namespace TabChain
