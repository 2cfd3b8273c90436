#pragma once

// The picture of a window that error reports and "Héberger" send.
//
// The window manager's frame is out of a program's reach on every desktop we run on, so a capture is
// the window's content under a title strip that carries its caption, as the frame would.

#include "shell/files/DoorTypes.h"

#include <QImage>
#include <QString>

class QWidget;

// The window's content with its title strip above it, at its size in pixels.
QImage CaptureForm(QWidget* window);
// Saves real JPEG data (the ".jpg" name is what the server and the forum rely on), atomically: how the
// write ended, or a failure with no error when the picture is empty or does not encode. `quality` as
// QImageWriter takes it (-1: the encoder's own).
FileOutcome SaveCaptureJpeg(const QImage& picture, const QString& path, int quality = 90);
