#include "shell/keyboard/TypeAheadKeys.h"

#include "shell/keyboard/FocusKeeper.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>

namespace TypeAheadKeys {

void Keys::WaitBoxShows(QWidget* box)
{
    BoxShows(box);
    waitBoxes_.emplace_back(box);
}

void Keys::BoxShows(QWidget* box)
{
    HoldGivenBefore();
    Forget(boxes_);
    const bool first = boxes_.empty() && std::none_of(held_.begin(), held_.end(),
                                                      [](const Held& h) { return h.kind == Kind::OnBox; });
    boxes_.emplace_back(box);
    if (!first)
        return;
    // Where the keeper was typing as the box rose: the characters typed on it go there.
    QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    QWidget* focus = owner ? owner->focusWidget() : nullptr;
    place_ = FocusKeeper::TypingBox(focus) ? focus : nullptr;
    const auto* line = qobject_cast<QLineEdit*>(focus);
    placeSelected_ = line && !line->text().isEmpty() && line->selectedText() == line->text();
    over_ = owner;
    aim_ = place_;
    aimAway_ = false;
}

// The keeper clicked while a box is up. On the box, or anywhere but a box of the window it stands
// over, the keeper's eyes are on the box: the characters typed from then are its own. On another
// box of that window, the keeper has moved on to it: the characters typed from then as the box
// rose go there, never to the box the keyboard was on before the click. On X the window system
// drops a click on a window the box blocks before Qt sees it; BlockedKeys tells it here.
void Keys::ClickedWhileBoxUp(QWidget* clicked)
{
    if (!BoxUp() || !clicked)
        return;
    QWidget* to = ClickFocusOf(clicked);
    const bool aBox = !IsBox(clicked->window()) && over_ && clicked->window() == over_ &&
                      FocusKeeper::TypingBox(to) && to->isVisible();
    aim_ = aBox ? to : nullptr;
    aimAway_ = !aBox;
}

// A box that only waited (for a share): the action that showed it goes on, and no window comes of
// its answer; what was typed on it goes where the keeper was typing.
void Keys::WaitBoxGone(QWidget* box)
{
    boxes_.erase(std::remove(boxes_.begin(), boxes_.end(), box), boxes_.end());
    Forget(boxes_);
    ForgetSeen(box);
    waitBoxes_.erase(std::remove(waitBoxes_.begin(), waitBoxes_.end(), box), waitBoxes_.end());
    Forget(waitBoxes_);
    Flush();
}

// A box is on the screen from its first painting: the keeper can see it from then on.
void Keys::Painted(QWidget* window)
{
    if (!IsBox(window) ||
        std::any_of(seen_.begin(), seen_.end(), [window](const auto& s) { return s.first == window; }))
        return;
    seen_.emplace_back(window, Now());
}

void Keys::ForgetSeen(QWidget* box)
{
    seen_.erase(std::remove_if(seen_.begin(), seen_.end(),
                               [box](const auto& s) { return !s.first || s.first == box; }),
                seen_.end());
}

// The box is rising: not painted yet, or painted less than a moment ago. The keeper cannot have
// seen it yet.
bool Keys::Rising(const QWidget* box) const
{
    for (const auto& [seen, at] : seen_)
        if (seen == box)
            return Now() - at < kRiseMs;
    return true;
}

// Answering the box is the box's own; a character typed as it rose was meant for the window under it.
// One typed once the keeper could see the box, or after a click that took the keeper's aim off the
// window's boxes, is the box's: it has no use for it, and nothing of it reaches the window. A box that
// only waits asks nothing: the keeper types on for the window, where the keeper aims, as while a
// drawing runs.
bool Keys::OnBoxKey(QWidget* box, const QKeyEvent* key)
{
    if (!Character(key))
        return false;
    const bool waits = std::find(waitBoxes_.begin(), waitBoxes_.end(), box) != waitBoxes_.end();
    if (!waits && (!Rising(box) || aimAway_))
        return false;
    Hold(Kind::OnBox, nullptr, key);
    held_.back().aimed = aim_;
    return true;
}

} // namespace TypeAheadKeys
