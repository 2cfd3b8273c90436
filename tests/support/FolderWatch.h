#pragma once

// The names of the files made in one folder while it is watched, as the kernel tells them: every
// file a step of the program made, however briefly it stood, so that a test can see what a kill
// at any instant of that step would leave behind.

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

class FolderWatch {
public:
    explicit FolderWatch(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            watch_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Watching() const { return fd_ >= 0 && watch_ >= 0; }

    // The names made (or renamed into the folder) since the last call, in the order made.
    QStringList Made()
    {
        QStringList names;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd_ = -1;
    int watch_ = -1;
};
