#pragma once

// A photograph's load run off the window's thread. A large photograph takes seconds to decode, more on
// a busy computer, and a photo on a network share comes as slowly as the share answers: on the
// window's own thread it showed nothing new all that time, the closed file dialog's image left on the
// screen. The window's events turn while it loads, the please-wait telling of a load longer than a
// moment, and closing the window abandons the load at once: the window never waits for a read still
// held by a share.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace Photo {

// What a load hands back to its window.
struct LoadedPhoto {
    QImage picture;   // null when refused or unread
    QString refusal;  // why, in the keeper's words (see RefusalMessage), when known
    float ratio = 0;  // the picture's width over its height, as it announced them
    QSize painted;    // the size it is painted at
    QByteArray bytes; // the file as it was read, for its exposure data: the file is read once
};

// Runs `load` on a thread of its own and returns once it has ended, the window's events handled
// meanwhile, the busy pointer up and `loading` true (the window's own mark, that its load buttons
// start no second load). `load` is given a question it passes to the decoder, true once the keeper
// closed `window`: this then returns false at once, `loaded` left alone, and the load is left to end
// by itself (its read is bounded, its decoding stops at the decoder's next question). `load` owns
// what it uses: it may outlive this call. True, with `loaded` filled, when the load ran to its end
// with the window open.
bool LoadOffTheWindow(QWidget* window, bool& loading, std::function<LoadedPhoto(const std::function<bool()>& isAbandoned)> load,
                      LoadedPhoto& loaded);

// LoadOffTheWindow of the photograph `path` fitted into a picture box of size `box`
// (LoadFittedPicture), its bytes kept for its exposure data.
bool LoadFittedOffTheWindow(QWidget* window, bool& loading, const QString& path, QSize box,
                            LoadedPhoto& loaded);

} // namespace Photo
