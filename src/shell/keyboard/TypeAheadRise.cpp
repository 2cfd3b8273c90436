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

// The box was rising when the keeper typed at `typedAt`: not painted yet, or painted less than a
// moment before. The keeper could not have seen it yet.
bool Keys::Rising(const QWidget* box, qint64 typedAt) const
{
    for (const auto& [seen, at] : seen_)
        if (seen == box)
            return typedAt - at < kRiseMs;
    return true;
}

// Answering the box is the box's own; a character typed as it rose was meant for the window under it.
// One typed once the keeper could see the box, or after a click that took the keeper's aim off the
// window's boxes, is the box's: it has no use for it, and nothing of it reaches the window. A box that
// only waits asks nothing: the keeper types on for the window, where the keeper aims, as while a
// drawing runs.
// A Tab typed as the box rose (often typed before it, and handled once it showed) was the keeper's
// move to the window's next box: held in its place among the characters, it moves the keyboard there
// when it goes, and the characters typed after it follow the keyboard, not the box it left.
bool Keys::OnBoxKey(QWidget* box, const QKeyEvent* key, qint64 typedAt)
{
    const bool tab = TabKey(key);
    if (!tab && !Character(key))
        return false;
    const bool waits = std::find(waitBoxes_.begin(), waitBoxes_.end(), box) != waitBoxes_.end();
    if (!waits && (!Rising(box, typedAt) || aimAway_))
        return false;
    Hold(Kind::OnBox, nullptr, key, typedAt).aimed = aim_;
    if (tab)
        aim_ = nullptr;
    return true;
}

bool TabKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers other = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return other == Qt::NoModifier && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab);
}

// A key carries the moment the window system took it, on that system's own clock (X's, or the
// platform's since the program started), and the program handles it later: the busier the machine,
// the later. Whether the keeper could see a box is told by when the key was typed, not by when it is
// handled. The least gap lately seen between a key's moment and its handling is the difference of the
// two clocks (that key was handled at once): a key was typed at its own moment plus that difference.
// A key without a moment (one the program gives) was typed as it is handled.
qint64 Keys::TypedAt(const QInputEvent* key)
{
    const qint64 now = Now();
    if (key->timestamp() == 0)
        return now;
    constexpr size_t kGapsKept = 64;
    const qint64 gap = now - qint64(key->timestamp());
    gaps_.push_back(gap);
    if (gaps_.size() > kGapsKept)
        gaps_.pop_front();
    const qint64 least = *std::min_element(gaps_.begin(), gaps_.end());
    if (gap - least > kLongestDelayMs) {
        gaps_ = {gap};
        return now;
    }
    return qint64(key->timestamp()) + least;
}

void Keys::ClockSet()
{
    gaps_.clear();
}

} // namespace TypeAheadKeys
