#pragma once

// One action of the keeper says a message once. A key, a click, a turn of the wheel or a shortcut may
// run many handlers: a list's new choice writes three boxes, and each write runs the same check again.
// The first of them shows its message; the same message raised again before the action has ended
// (same title and text, and the same buttons) is not shown, nor logged: a plain message (OK only) is
// answered OK, and the three-button dialog gets the answer the keeper gave it a moment before. The
// standard questions (Oui/Non, OK/Annuler...) are always asked.
//
// The action ends once its event has been delivered and control is back in the event loop it came
// from: the boxes it shows (their own event loops) and the keys that answer them are within it. A key
// or a click in a window the action opened (a modal window of the tool) is an action of its own.
//
// The message boxes (shell/dialogs/MsgBox.h) ask EarlierAnswer() before they show and tell Answered()
// once answered; Keyboard's one filter hands every event to OnInput.

#include <QString>
#include <QtGlobal>
#include <map>
#include <optional>

class QEvent;
class QObject;

namespace ActionMessages {

// An event of the program: a key, a click, a wheel or a shortcut of the keeper begins an action,
// unless it answers a message box on the screen.
void OnInput(QObject* watched, QEvent* event);

// The program is back in its event loop: every action under way has ended. A test calls it where a
// keeper's pause would let the loop run, as its keys come without one.
void EndActions();

// While one lives, a message box is on the screen waiting for its answer: the keeper's keys and clicks
// answer it, within the action that raised it.
class BoxUp {
public:
    BoxUp();
    ~BoxUp();
    BoxUp(const BoxUp&) = delete;
    BoxUp& operator=(const BoxUp&) = delete;
};

// What runs while one lives is one action of the keeper, unless it runs within one already: the
// typing's settling, which runs from its own timer what the keeper's keys held back.
class Within {
public:
    Within();
    ~Within();
    Within(const Within&) = delete;
    Within& operator=(const Within&) = delete;

private:
    quint64 id_ = 0;
};

// The answer the keeper gave, within the action under way, to the box told by `box` (its kind, title,
// text and buttons in one text); none when it was not shown in this action.
std::optional<int> EarlierAnswer(const QString& box);
// The box told by `box` was shown and answered so (nothing when no action is under way).
void Answered(const QString& box, int answer);
// The boxes shown within the action under way, each told as EarlierAnswer takes it, and their answers.
std::map<QString, int> Said();

} // namespace ActionMessages
