#pragma once

// A picture box of the chemistry windows: what is drawn goes into an image kept for the window's
// lifetime, so covering and uncovering the window shows the drawing again.

#include <QImage>
#include <QWidget>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    QImage Image;
    // A white image of the box's size (the picture box's Cls).
    void Clear();

protected:
    void paintEvent(QPaintEvent* event) override;
};
