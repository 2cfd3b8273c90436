#include "shell/keyboard/Handover.h"

#include "shell/keyboard/TypingSettle.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QVariant>

namespace {

// Set on a window as it shows, until the keeper acts in it (a key, a click). A control of it taking
// the keyboard does not end it: a box raised while the window loads takes the keyboard away and gives
// it back once answered, and by then the load may have written the box again (and so unselected it).
const char* const kOpening = "pelvarionKeyboardOpening";

// A box of one line shows its text selected, as Tab leaves it, unless the keeper is typing in it: a
// key the keeper typed must never be replaced by the next one.
void SelectText(QWidget* control)
{
    auto* box = qobject_cast<QLineEdit*>(control);
    if (!box || box->isReadOnly() || !box->isEnabled() || Typing::Unsettled() == box)
        return;
    box->selectAll();
}

// The titled frame `control` stands in when it is one of the frame's first row: no control of the frame
// that takes the keyboard stands wholly above it. Null otherwise.
QGroupBox* FrameOfFirstRow(QWidget* control, QWidget* page)
{
    QGroupBox* frame = nullptr;
    for (QWidget* p = control->parentWidget(); p && p != page && !frame; p = p->parentWidget())
        frame = qobject_cast<QGroupBox*>(p);
    if (!frame || frame->title().isEmpty())
        return nullptr;
    const int top = control->mapTo(frame, QPoint(0, 0)).y();
    for (QWidget* other : frame->findChildren<QWidget*>()) {
        if (other == control || !other->isVisibleTo(frame) || !(other->focusPolicy() & Qt::TabFocus))
            continue;
        if (other->mapTo(frame, QPoint(0, other->height())).y() <= top)
            return nullptr;
    }
    return frame;
}

// Every scroll area `control` stands in shows it whole, with a little room around it, the innermost
// first (QScrollArea::ensureWidgetVisible would show only a box's cursor). A control of a frame's
// first row shows with the frame's title, where the scroll area has the height for both: the keeper
// reads what the control is for there.
void ShowInScrollAreas(QWidget* control)
{
    constexpr int kRoom = 20;
    for (QWidget* p = control->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(control))
            continue;
        QRect place(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
        if (const QGroupBox* frame = FrameOfFirstRow(control, area->widget())) {
            const int top = frame->mapTo(area->widget(), QPoint(0, 0)).y();
            if (place.bottom() + 1 - top + 2 * kRoom <= area->viewport()->height())
                place.setTop(top);
        }
        area->ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + kRoom,
                            place.height() / 2 + kRoom);
    }
}

} // namespace

namespace Handover {

void Give(QWidget* control)
{
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    SelectText(control);
    // The control may have had the keyboard already, and no focus moved.
    ShowInScrollAreas(control);
}

bool Opening(const QWidget* window)
{
    return window && window->property(kOpening).isValid();
}

void OnShow(QObject* watched, const QEvent* event)
{
    if (!watched->isWidgetType() || event->spontaneous())
        return;
    auto* window = static_cast<QWidget*>(watched);
    if (window->isWindow())
        window->setProperty(kOpening, true);
}

void OnKeeperActs(QObject* watched)
{
    if (!watched->isWidgetType())
        return;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (window && window->property(kOpening).isValid())
        window->setProperty(kOpening, QVariant());
}

void OnFocusIn(QObject* watched, const QFocusEvent* event)
{
    if (!watched->isWidgetType())
        return;
    auto* control = static_cast<QWidget*>(watched);
    const Qt::FocusReason reason = event->reason();
    QWidget* window = control->window();
    // A control of a window the keeper has not acted in yet took the keyboard from the program: at the
    // window's activation, from the window's own choice while it showed, or back from a box its load
    // raised. Tab selects a box's text itself.
    if (window && window->property(kOpening).isValid() &&
        (reason == Qt::ActiveWindowFocusReason || reason == Qt::OtherFocusReason))
        SelectText(control);
    if (reason != Qt::MouseFocusReason)
        ShowInScrollAreas(control);
}

} // namespace Handover
