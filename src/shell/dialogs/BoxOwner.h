#pragma once

// The window a message box stands over, and gives the activation back to once it is answered.

#include <QPointer>

class QWidget;

// While it lives, the window being opened is the one that raises the boxes: once it is shown, they
// stand over it, even before the window manager has made it active (the launcher that opened it
// still is then). A tool's load holds one; loads inside a load (a hand-off) hold their own in turn.
class OpeningWindow {
public:
    explicit OpeningWindow(QWidget* window);
    ~OpeningWindow();
    OpeningWindow(const OpeningWindow&) = delete;
    OpeningWindow& operator=(const OpeningWindow&) = delete;

private:
    QPointer<QWidget> previous_;
};
