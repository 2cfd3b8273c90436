#pragma once

// A picture drawn once into an image kept for the window's lifetime, so that covering and uncovering
// the window shows it again: the image on white, inside the box's own one-pixel frame (a saved
// picture has no frame).

#include <QImage>
#include <QWidget>

class FramedImage : public QWidget {
    Q_OBJECT
public:
    explicit FramedImage(QWidget* parent = nullptr);
    QImage Image;

    // Makes Image a blank picture of the box at its screen's pixel density (ScreenImage.h), ready
    // for a painter working in the box's own pixels.
    void Blank(const QColor& fill = Qt::white);

protected:
    void paintEvent(QPaintEvent* event) override;
};
