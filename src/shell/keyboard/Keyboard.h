#pragma once

// Where the keyboard goes and what a key does, in every window of the program. Its rules live in this
// folder, and Install() puts all of them in force at once, with one filter of the program's events:
//   - TabChain      Tab passes by the boxes only the window fills; a box of many lines passes Tab on.
//   - FocusKeeper   a control that disables or hides itself gives the keyboard back to the box last
//                   typed in (else the window's first box), never to the next button.
//   - TypingSettle  a box speaks (its messages, corrections and cursor moves) once the typing settles.
//   - ActionMessages one key or click of the keeper shows a given message once.
//   - MenuKeys      every menu of a bar opens from the keyboard, the right-hand ones included.
//   - TypeAhead     no key is lost while the program works: keys typed while a window's inputs are
//                   greyed, on a message box, or after a box is answered and before the window that
//                   comes has the keyboard, are held and go, in order, where the keeper meant them.
//   - Handover      a box the program gives the keyboard to (a window's opening, the return from a
//                   box its load raised, a hand-back) shows its text selected, so the first key
//                   replaces it; a scroll area shows the control that has the keyboard.
// A window needs nothing of its own for any of them; a tool's window only asks for the typing's
// settling (ToolForm does, with Typing::Watch).

namespace Keyboard {

// Puts every keyboard rule in force for the whole program (once; later calls do nothing). Called at
// the program's start, before any window is built; needs the application object.
void Install();

} // namespace Keyboard
