#pragma once

// Pictures of a window: for the error reports and for "Héberger", which publishes a window on the
// maker's server and hands the user a forum post or the picture's address.
//
// The window manager's frame is out of a program's reach on every desktop we run on, so a capture is
// the window's content under a title strip that carries its caption, as the frame would.

#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

// The window's content with its title strip above it, at its size in pixels.
QImage CaptureForm(QWidget* window);
// The part of a capture that "Héberger" keeps: the title and the top, without the side and bottom
// borders. Outer width and height W, H; inner width C; border b = (W - C) / 2, halves to even.
QRect ShelterRect(int outerWidth, int outerHeight, int innerWidth);
// Saves real JPEG data (the ".jpg" name is what the server and the forum rely on), atomically.
bool SaveCaptureJpeg(const QImage& picture, const QString& path);

// The names "Héberger" builds from the time stamp and the user id.
QString ShelterPictureName(const QString& timeStamp);
QString ShelterWebAddress(const QString& pictureName);
QString ShelterForumPost(const QString& pictureName, int helpContextId);

// "Héberger": captures the window and publishes it on the forum's picture host.
void Shelter(QWidget* window);
