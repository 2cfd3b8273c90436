#pragma once

// The keyboard reaches every menu of a window's bar, the right-hand ones included, as on the keeper's
// desktop. Alt alone puts the keys on the bar and the arrows go along all of it (the bar's own
// navigation: the right-hand menus stand in the same bar). A menu's title answers to its first letter,
// as a desktop's menus without a marked letter do: Alt and that letter, or the letter alone while the
// keys are on the bar, opens the menu on its first item (or runs an item of the bar that has no menu).
// When two titles share the letter, each press goes on to the next of them: a menu opens, an item of
// the bar is lit for Return to run. A title with a marked letter ("&") keeps the bar's own handling.

#include <QChar>

class QAction;
class QMenuBar;
class QObject;

namespace MenuKeys {

// Keyboard's one filter hands the rule every menu bar of the program as it is first shown.
void OnPolish(QObject* watched);
// Follows `bar` from now on (idempotent).
void Follow(QMenuBar* bar);
// The letter a title answers to ("Héberger": 'H', "Le Forum Tirvane": 'L'), or a null QChar for a
// title with a marked letter or no letter or digit to start with.
QChar LetterOf(const QString& title);
// Does what the letter does on `bar`, as the keeper's key would; false when no title answers to it.
bool Press(QMenuBar* bar, QChar letter);

} // namespace MenuKeys
