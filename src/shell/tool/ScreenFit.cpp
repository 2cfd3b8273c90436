#include "shell/tool/ScreenFit.h"

#include "shell/platform/WindowFrame.h"

#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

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
    r.area = on->availableGeometry();
    r.room = QSize(std::max(160, r.area.width() - r.frame.left() - r.frame.right()),
                   std::max(120, r.area.height() - r.frame.top() - r.frame.bottom()));
    return r;
}

QScrollArea* ScrollWhenLarger(QMainWindow& window, QScrollArea* scroller, const QSize& room)
{
    if (scroller) {
        // The room may have shrunk since (a frame larger than the one room was kept for).
        window.setMinimumSize(window.minimumSize().boundedTo(room));
        QSize size = window.size().boundedTo(room);
        // A window manager that framed the window at its former fixed width keeps it there, and the
        // vertical bar then covers the right of the page behind a horizontal one: the width the page
        // and its bar need is asked for again.
        if (const QWidget* sheet = scroller->widget()) {
            const int menu = window.menuWidget() ? window.menuWidget()->height() : 0;
            const int bar = size.height() < sheet->minimumHeight() + menu
                                ? scroller->verticalScrollBar()->sizeHint().width()
                                : 0;
            size.setWidth(std::max(size.width(), std::min(sheet->minimumWidth() + bar, room.width())));
        }
        window.resize(size);
        return scroller;
    }
    QWidget* sheet = window.centralWidget();
    if (!sheet || (window.width() <= room.width() && window.height() <= room.height()))
        return nullptr;
    // The contents keep the size the window gave them: the scroll area shows them, never squeezes
    // them.
    if (window.layout())
        window.layout()->activate();
    const QSize design = sheet->size();
    const QSize whole = window.size();
    const bool shown = !sheet->isHidden();
    // The contents leave the window for a moment, and Qt drops the keyboard they had: it goes back
    // to the same control once they are in the scroll area.
    QPointer<QWidget> keyboard = window.focusWidget();
    if (keyboard && !sheet->isAncestorOf(keyboard))
        keyboard = nullptr;
    window.takeCentralWidget();
    sheet->setMinimumSize(sheet->minimumSize().expandedTo(design));
    scroller = new QScrollArea(&window);
    scroller->setObjectName(QStringLiteral("FitToScreen"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    // The scroll area only shows the contents: it never takes the keyboard, which stays on the
    // controls the window has on a screen that holds it whole (Tab still scrolls to the next one).
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->viewport()->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(sheet);
    // Taken from the window, the contents were hidden with the change of parent.
    sheet->setVisible(shown);
    window.setCentralWidget(scroller);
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
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.setMaximumSize(window.maximumSize().expandedTo(withBars));
    window.resize(withBars.boundedTo(room));
    return scroller;
}
