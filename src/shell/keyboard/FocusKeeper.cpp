#include "shell/keyboard/FocusKeeper.h"

#include "shell/keyboard/Handover.h"
#include "shell/keyboard/TypingSettle.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVariant>

namespace {

bool CanTakeKeyboard(const QWidget* w, const QWidget* window)
{
    return w && w->window() == window && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// A key that types: not one that moves on, nor Escape, which gives up.
bool Types(int key)
{
    return key != Qt::Key_Escape && !Typing::MovesOn(key);
}

// The box last typed in is kept on its window, which may outlive it, with the control that had the
// window's keyboard when another window took the activation.
class LastBox : public QObject {
public:
    explicit LastBox(QWidget* window) : QObject(window) { setObjectName(QStringLiteral("pelvarionLastBox")); }
    QPointer<QWidget> box;
    QPointer<QWidget> leftOn;
};

LastBox* LastBoxOf(QWidget* window, bool make)
{
    auto* kept = window->findChild<LastBox*>(QStringLiteral("pelvarionLastBox"), Qt::FindDirectChildrenOnly);
    if (!kept && make)
        kept = new LastBox(window);
    return kept;
}

class Keeper : public QObject {
public:
    explicit Keeper(QObject* parent) : QObject(parent)
    {
        // The signal tells every move, whatever filters do with its events, once Qt has made it.
        connect(qApp, &QApplication::focusChanged, this, &Keeper::Moved);
    }

    void OnEvent(QObject* watched, QEvent* event)
    {
        const QEvent::Type type = event->type();
        if (!watched->isWidgetType())
            return;
        if (type == QEvent::WindowDeactivate || type == QEvent::EnabledChange || type == QEvent::Hide) {
            Inactive(static_cast<QWidget*>(watched), type);
            return;
        }
        if (type != QEvent::KeyPress && type != QEvent::InputMethod)
            return;
        auto* box = static_cast<QWidget*>(watched);
        if (!FocusKeeper::TypingBox(box) || !box->isEnabled())
            return;
        if (type == QEvent::KeyPress && !Types(static_cast<QKeyEvent*>(event)->key()))
            return;
        if (QWidget* window = box->window(); window && window != box)
            LastBoxOf(window, true)->box = box;
    }

private:
    void Moved(QWidget* old, QWidget* now)
    {
        // Qt hands the keyboard on to the next control of the window when the one that had it is
        // disabled or hidden; the keeper's Tab and clicks leave a control that shows and is enabled.
        if (!old || !now || moving_ || old == now)
            return;
        QWidget* window = now->window();
        if (old->window() != window || !window->isVisible() || (old->isEnabled() && old->isVisible()))
            return;
        QWidget* back = FocusKeeper::TypingPlace(window);
        if (back == now)
            return;
        moving_ = true;
        if (back)
            Handover::Give(back);
        else
            now->clearFocus();
        moving_ = false;
    }

    // While another window has the activation (a box a handler raised, a window it opened), Qt moves
    // the keyboard of this one without a word: onto the next control when the one it was left on is
    // disabled, onto the first one at the next activation when it is hidden. The same rule holds.
    void Inactive(QWidget* w, QEvent::Type type)
    {
        QWidget* window = w->window();
        if (type == QEvent::WindowDeactivate) {
            if (w == window)
                LastBoxOf(window, true)->leftOn = window->focusWidget();
            return;
        }
        if (w == window || !window->isVisible() || window->isActiveWindow())
            return;
        if (type == QEvent::EnabledChange && w->isEnabled())
            return;
        LastBox* kept = LastBoxOf(window, false);
        QWidget* left = kept ? kept->leftOn.data() : nullptr;
        if (!left || (left != w && !w->isAncestorOf(left)) || (left->isEnabled() && left->isVisible()))
            return;
        QWidget* back = FocusKeeper::TypingPlace(window);
        kept->leftOn = back;
        if (back)
            Handover::Give(back);
        else if (QWidget* now = window->focusWidget())
            now->clearFocus();
    }

    bool moving_ = false;
};

Keeper* TheKeeper = nullptr;

} // namespace

namespace FocusKeeper {

void Start()
{
    if (!TheKeeper && qApp)
        TheKeeper = new Keeper(qApp);
}

void OnEvent(QObject* watched, QEvent* event)
{
    if (TheKeeper)
        TheKeeper->OnEvent(watched, event);
}

bool TypingBox(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    return false;
}

QWidget* FirstInTabOrder(QWidget* window, bool typingBox)
{
    if (!window)
        return nullptr;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (CanTakeKeyboard(w, window) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
            (!typingBox || TypingBox(w)))
            return w;
    return nullptr;
}

QWidget* Holder(QWidget* window)
{
    if (!window)
        return nullptr;
    // A window not shown yet (a drawing of its load) keeps the control it has: that control has not
    // gone away.
    QWidget* now = window->focusWidget();
    return !now || (now->isVisibleTo(window) && now->isEnabled()) ? now : TypingPlace(window);
}

void StartAfresh(QWidget* window)
{
    if (LastBox* kept = window ? LastBoxOf(window, false) : nullptr)
        kept->leftOn = nullptr;
}

QWidget* LastTyped(QWidget* window)
{
    if (!window)
        return nullptr;
    LastBox* kept = LastBoxOf(window, false);
    QWidget* box = kept ? kept->box.data() : nullptr;
    return CanTakeKeyboard(box, window) && FocusKeeper::TypingBox(box) ? box : nullptr;
}

QWidget* TypingPlace(QWidget* window)
{
    if (QWidget* box = LastTyped(window))
        return box;
    return FirstInTabOrder(window, true);
}

} // namespace FocusKeeper
