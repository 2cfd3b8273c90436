#pragma once

// Pictures of a window: for the error reports and for "Héberger", which publishes a window on the
// maker's server and hands the user a forum post or the picture's address.

#include <QRect>
#include <QString>

class QWidget;

// The part of a capture that "Héberger" keeps: the title and the top, without the side and bottom
// borders. Outer width and height W, H; inner width C; border b = (W - C) / 2, halves to even.
QRect ShelterRect(int outerWidth, int outerHeight, int innerWidth);

// The names "Héberger" builds from the time stamp and the user id.
QString ShelterPictureName(const QString& timeStamp);
QString ShelterWebAddress(const QString& pictureName);
QString ShelterForumPost(const QString& pictureName, int helpContextId);

// "Héberger": captures the window and publishes it on the forum's picture host.
void Shelter(QWidget* window);
