#include "shell/tool/ScreenFit.h"

#include "shell/platform/WindowFrame.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

#include <algorithm>
#include <cmath>

std::optional<ScreenRoom> RoomOnScreen(const QWidget& window)
{
    QScreen* on = window.screen();
    if (!on)
        return std::nullopt;
    ScreenRoom r;
    // Before the window manager has framed the window its frame is unknown: room is kept for a
    // title bar and borders of the usual size.
    r.frame = WindowFrame(&window);
    r.framed = !r.frame.isNull();
    if (!r.framed)
        r.frame = kUsualWindowFrame;
    // At a fractional scale Qt gives the frame rounded to points, and the window's place and size are
    // rounded again on their way to the screen's pixels: a frame kept a point wider on each side
    // stays on the screen whatever those roundings lost.
    const qreal scale = window.devicePixelRatioF();
    if (r.framed && scale != std::floor(scale))
        r.frame += QMargins(1, 1, 1, 1);
    r.area = on->availableGeometry();
    r.room = QSize(std::max(160, r.area.width() - r.frame.left() - r.frame.right()),
                   std::max(120, r.area.height() - r.frame.top() - r.frame.bottom()));
    return r;
}

namespace {

// Where a window's page stands, and how a scroll area takes its place.
struct PageSlot {
    QWidget* page = nullptr;
    // The height of the menu bar above the page (0 without one).
    int menu = 0;
    // Puts `scroller` where the page stood, the page inside it.
    std::function<void(QScrollArea*)> wrap;
};

// At a scale of 150 % Qt asks the window manager for sizes in steps of 2 pixels (a point, rounded to
// pixels), and the window manager cuts a size between two steps to the lower one at a window's first
// showing but not when it is shown again: a tool opened again would come back a pixel larger or
// smaller than at its first opening, with a bar across that scrolls by one. The sizes the fit gives a
// window stand on a step: the next one up within the room, else the last one inside it.
int OnStep(int points, qreal scale, int room)
{
    const int step = qRound(scale);
    if (step <= 1 || scale == std::floor(scale))
        return points;
    auto onStep = [&](int p) { return qRound(p * scale) % step == 0; };
    for (int p = points; p <= room && p < points + 2 * step; ++p)
        if (onStep(p))
            return p;
    for (int p = std::min(points, room); p > 0 && p > points - 2 * step; --p)
        if (onStep(p))
            return p;
    return points;
}

QSize OnStep(const QSize& size, qreal scale, const QSize& room)
{
    return QSize(OnStep(size.width(), scale, room.width()), OnStep(size.height(), scale, room.height()));
}

QScrollArea* Fit(QWidget& window, const PageSlot& slot, QScrollArea* scroller, const QSize& room)
{
    const qreal scale = window.devicePixelRatioF();
    if (scroller) {
        // The room may have shrunk since (a frame larger than the one room was kept for).
        window.setMinimumSize(OnStep(window.minimumSize().boundedTo(room), scale, room));
        QSize size = window.size().boundedTo(room);
        // A window manager that framed the window at its former fixed width keeps it there, and the
        // vertical bar then covers the right of the page behind a horizontal one: the width the page
        // and its bar need is asked for again.
        if (const QWidget* sheet = scroller->widget()) {
            const int bar = size.height() < sheet->minimumHeight() + slot.menu
                                ? scroller->verticalScrollBar()->sizeHint().width()
                                : 0;
            size.setWidth(std::max(size.width(), std::min(sheet->minimumWidth() + bar, room.width())));
        }
        window.resize(OnStep(size, scale, room));
        return scroller;
    }
    QWidget* sheet = slot.page;
    if (!sheet || (window.width() <= room.width() && window.height() <= room.height()))
        return nullptr;
    // The contents keep the size the window gave them: the scroll area shows them, never squeezes
    // them.
    if (window.layout())
        window.layout()->activate();
    const QSize design = sheet->size();
    const QSize whole = window.size();
    const bool fixedWidth = window.minimumWidth() == window.maximumWidth();
    const bool fixedHeight = window.minimumHeight() == window.maximumHeight();
    const bool shown = !sheet->isHidden();
    // The contents leave the window for a moment, and Qt drops the keyboard they had: it goes back
    // to the same control once they are in the scroll area.
    QPointer<QWidget> keyboard = window.focusWidget();
    if (keyboard && !sheet->isAncestorOf(keyboard))
        keyboard = nullptr;
    sheet->setMinimumSize(sheet->minimumSize().expandedTo(design));
    scroller = new QScrollArea(&window);
    scroller->setObjectName(QStringLiteral("FitToScreen"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    // The scroll area only shows the contents: it never takes the keyboard, which stays on the
    // controls the window has on a screen that holds it whole (Tab still scrolls to the next one).
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->viewport()->setFocusPolicy(Qt::NoFocus);
    slot.wrap(scroller);
    // Taken from the window, the contents were hidden with the change of parent.
    sheet->setVisible(shown);
    // A layout shows a widget added to a visible window only later, from the event loop: the
    // contents must not blink out meanwhile.
    scroller->setVisible(true);
    if (keyboard)
        keyboard->setFocus(Qt::OtherFocusReason);
    // A window of fixed size may now be smaller than its design, and wider or taller by a scroll
    // bar, so that a window cut one way only needs no bar the other way.
    const int bar = scroller->verticalScrollBar()->sizeHint().width();
    const bool tall = whole.height() > room.height();
    const bool wide = whole.width() > room.width();
    const QSize withBars(whole.width() + (tall ? bar : 0), whole.height() + (wide ? bar : 0));
    QSize least = window.minimumSize().boundedTo(room);
    // A window of fixed width keeps the width of its page and bar however its size comes back from
    // the screen's pixels (at 150 % a point lost there would add a bar across that scrolls by one);
    // the same for the height of one cut across.
    if (tall && fixedWidth)
        least.setWidth(std::min(withBars.width(), room.width()));
    if (wide && fixedHeight)
        least.setHeight(std::min(withBars.height(), room.height()));
    least = OnStep(least, scale, room);
    const QSize size = OnStep(withBars.boundedTo(room), scale, room);
    window.setMinimumSize(least);
    window.setMaximumSize(window.maximumSize().expandedTo(withBars).expandedTo(size));
    window.resize(size);
    return scroller;
}

} // namespace

QScrollArea* ScrollWhenLarger(QMainWindow& window, QScrollArea* scroller, const QSize& room)
{
    PageSlot slot;
    slot.page = scroller ? scroller->widget() : window.centralWidget();
    slot.menu = window.menuWidget() ? window.menuWidget()->height() : 0;
    slot.wrap = [&window](QScrollArea* area) {
        QWidget* sheet = window.takeCentralWidget();
        area->setWidget(sheet);
        window.setCentralWidget(area);
    };
    return Fit(window, slot, scroller, room);
}

QScrollArea* ScrollWhenLarger(QDialog& dialog, QWidget& page, QScrollArea* scroller, const QSize& room)
{
    PageSlot slot;
    slot.page = &page;
    QLayout* layout = dialog.layout();
    slot.menu = layout && layout->menuBar() ? layout->menuBar()->height() : 0;
    slot.wrap = [layout, &page](QScrollArea* area) {
        if (layout)
            delete layout->replaceWidget(&page, area);
        area->setWidget(&page);
    };
    return Fit(dialog, slot, scroller, room);
}

void KeepFrameOn(QWidget& window, const QRect& area, const QMargins& frame)
{
    // The whole frame, title bar included, must stand on the work area: a window reaching past its
    // edges is brought back inside it. The window itself is placed (not its frame), so that the place
    // holds whatever the window manager does with a frame it has not drawn yet.
    const QRect outer = window.geometry().marginsAdded(frame);
    if (area.contains(outer))
        return;
    window.setGeometry(QRect(KeptInside(outer, area) + QPoint(frame.left(), frame.top()), window.size()));
}

namespace {

// Fits a dialog to its screen at each showing, and again once the window manager has framed it.
class DialogFit : public QObject {
public:
    DialogFit(QDialog& dialog, QWidget& page) : QObject(&dialog), dialog_(dialog), page_(&page)
    {
        dialog.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_ && event->type() == QEvent::Show)
            Run();
        return false;
    }

private:
    void Run()
    {
        const std::optional<ScreenRoom> on = RoomOnScreen(dialog_);
        if (!on || !page_)
            return;
        scroller_ = ScrollWhenLarger(dialog_, *page_, scroller_, on->room);
        // Qt places a dialog over its owner before its frame is known: it is placed again once the
        // window manager has drawn that frame.
        if (on->framed || dialog_.testAttribute(Qt::WA_Moved))
            KeepFrameOn(dialog_, on->area, on->frame);
        if (!on->framed)
            WhenFramed(&dialog_, [this] { Run(); });
    }

    QDialog& dialog_;
    QPointer<QWidget> page_;
    QScrollArea* scroller_ = nullptr;
};

} // namespace

void FitToScreenWhenShown(QDialog& dialog, QWidget& page)
{
    new DialogFit(dialog, page);
}
