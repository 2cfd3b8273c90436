#include "shell/keyboard/ActionMessages.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Action {
    quint64 id = 0;
    // Each box shown and the answer it had.
    std::map<QString, int> said;
};

// The actions under way, the innermost last: an action begun inside another (a key in a modal window
// the other opened) has its own messages, and the outer one's come back when it ends. They end mostly
// in the order they began: the oldest is found first. Never destroyed: an action's end may come as the
// program quits.
std::deque<Action>& Actions()
{
    static auto* actions = new std::deque<Action>;
    return *actions;
}

int g_boxesUp = 0;

// The actions whose end came while a box of theirs was up.
std::vector<quint64>& Ending()
{
    static auto* ending = new std::vector<quint64>;
    return *ending;
}
quint64 g_lastAction = 0;

quint64 Begin()
{
    Actions().push_back({++g_lastAction, {}});
    return g_lastAction;
}

void Forget(quint64 id)
{
    auto& actions = Actions();
    for (auto it = actions.begin(); it != actions.end(); ++it)
        if (it->id == id) {
            actions.erase(it);
            return;
        }
}

// Qt deletes an object given to deleteLater only once control is back in the event loop that was
// running when it was given, outside the delivery under way: neither a nested loop (a box shown by a
// handler) nor the events a handler lets through end the action. That is the action's end.
class End : public QObject {
public:
    explicit End(quint64 id) : id_(id) {}
    ~End() override
    {
        if (g_boxesUp > 0)
            Ending().push_back(id_); // a box's own loop, under an action begun with no loop running
        else
            Forget(id_);
    }

private:
    quint64 id_;
};

bool IsKeeperInput(const QObject* watched, const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: return watched->isWidgetType();
    case QEvent::Shortcut: return true; // to the shortcut or the menu's action, not a widget
    default: return false;
    }
}

} // namespace

namespace ActionMessages {

void OnInput(QObject* watched, QEvent* event)
{
    if (!IsKeeperInput(watched, event) || g_boxesUp > 0)
        return;
    (new End(Begin()))->deleteLater();
}

void EndActions()
{
    Actions().clear();
}

Within::Within()
{
    if (Actions().empty())
        id_ = Begin();
}

Within::~Within()
{
    if (id_)
        Forget(id_);
}

BoxUp::BoxUp()
{
    ++g_boxesUp;
}

BoxUp::~BoxUp()
{
    if (--g_boxesUp > 0)
        return;
    // Their boxes answered, the actions end once control is back in the loop.
    for (const quint64 id : std::exchange(Ending(), {}))
        (new End(id))->deleteLater();
}

std::optional<int> EarlierAnswer(const QString& box)
{
    auto& actions = Actions();
    if (actions.empty())
        return std::nullopt;
    const auto it = actions.back().said.find(box);
    if (it == actions.back().said.end())
        return std::nullopt;
    return it->second;
}

void Answered(const QString& box, int answer)
{
    auto& actions = Actions();
    if (!actions.empty())
        actions.back().said.insert_or_assign(box, answer);
}

std::map<QString, int> Said()
{
    const auto& actions = Actions();
    return actions.empty() ? std::map<QString, int>() : actions.back().said;
}

} // namespace ActionMessages
