#include "shell/keyboard/Keyboard.h"

#include "shell/files/WaitPainting.h"
#include "shell/keyboard/ActionMessages.h"
#include "shell/keyboard/FocusKeeper.h"
#include "shell/keyboard/Handover.h"
#include "shell/keyboard/MenuKeys.h"
#include "shell/keyboard/TabChain.h"
#include "shell/keyboard/TypeAhead.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/keyboard/WindowState.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>

namespace {

class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every event of the program passes here: the type is looked at first. A key the program
        // cannot take yet is held before anything sees it, and comes through here again when it is
        // delivered. The typing comes next, as it may take a key or a focus move for itself; the other
        // rules only look (the typing's record of a window hears of its controls' changes of look). A
        // key or a click begins an action of the keeper before anything runs of it.
        if (TypeAhead::OnEvent(watched, event))
            return true;
        ActionMessages::OnInput(watched, event);
        switch (event->type()) {
        case QEvent::Polish:
            TabChain::OnEvent(watched, event);
            MenuKeys::OnPolish(watched);
            return false;
        case QEvent::ReadOnlyChange: TabChain::OnEvent(watched, event); return false;
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ParentChange: WindowState::Notice(watched, event); return false;
        case QEvent::EnabledChange:
            WindowState::Notice(watched, event);
            FocusKeeper::OnEvent(watched, event);
            return false;
        case QEvent::WindowDeactivate:
        case QEvent::Hide: FocusKeeper::OnEvent(watched, event); return false;
        case QEvent::Show: Handover::OnShow(watched, event); return false;
        case QEvent::KeyPress:
        case QEvent::InputMethod:
            Handover::OnKeeperActs(watched);
            if (Typing::OnEvent(watched, event))
                return true; // delivered by the typing, through this filter again
            FocusKeeper::OnEvent(watched, event);
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            Handover::OnKeeperActs(watched);
            return Typing::OnEvent(watched, event);
        case QEvent::FocusIn:
            if (Typing::OnEvent(watched, event))
                return true; // a handler's move held back under a key: no control saw it
            Handover::OnFocusIn(watched, static_cast<QFocusEvent*>(event));
            return false;
        case QEvent::FocusAboutToChange:
        case QEvent::FocusOut:
        case QEvent::Shortcut: return Typing::OnEvent(watched, event);
        default: return false;
        }
    }
};

} // namespace

namespace Keyboard {

void Install()
{
    static QPointer<Filter> filter;
    if (filter || !qApp)
        return;
    FocusKeeper::Start();
    TypeAhead::Start();
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
    // A wait on the window thread leaves the keeper's keys and clicks in the window system's queue: a
    // box that comes before the action ends must not take them.
    SetWaitWatcher([] { TypeAhead::Waiting(); });
}

} // namespace Keyboard
