#pragma once

// The window a message box stands over, and gives the activation back to once it is answered.

#include <QPointer>

#include <memory>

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

// While it lives, `box` (one of the program's own modal windows, made with the window it is for as its
// parent) shows where the message boxes do: once that window is on the screen (a window being opened
// is not yet, an instant after it is shown), centred on its frame.
class PlacedOverOwner {
public:
    explicit PlacedOverOwner(QWidget* box);
    ~PlacedOverOwner();
    PlacedOverOwner(const PlacedOverOwner&) = delete;
    PlacedOverOwner& operator=(const PlacedOverOwner&) = delete;

private:
    std::unique_ptr<QObject> centring_;
};
