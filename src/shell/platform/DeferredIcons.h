#pragma once

// The application style, with the pictures that every menu bar and tool bar asks for when it is built
// but shows only when its window is too narrow for its menus (the overflow button's arrow) drawn the
// first time they are painted. Reading one of them at once makes Qt load every picture reader
// installed on the system (TIFF, WebP, JPEG and the like), which each window with a menu would wait
// for.

#include <QIcon>
#include <QProxyStyle>
#include <functional>

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Installs DeferredIconStyle over the application's own style. Call before any window is built.
void UseDeferredIcons();

// An icon that asks `make` for the real one only when it is first drawn, measured or tested.
QIcon DeferredIcon(std::function<QIcon()> make);

// Loads Qt's picture readers on a worker thread while the first windows are built. The first picture
// read from a file (the style's own frame pictures among them) otherwise makes Qt load every reader
// installed on the system, one after the other, on the way to the first window.
void LoadPictureReadersAhead();
