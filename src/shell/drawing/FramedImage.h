#pragma once

// A picture drawn once into an image kept for the window's lifetime, so that covering and uncovering
// the window shows it again: the image on white, inside the box's own one-pixel frame (a saved
// picture has no frame). It is drawn with a painter on an image Blank made.

#include "shell/drawing/PictureBox.h"

class FramedImage : public PictureBox {
    Q_OBJECT
public:
    explicit FramedImage(QWidget* parent = nullptr);
};
