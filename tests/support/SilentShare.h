#pragma once

// A network share that does not answer, as a NAS switched off or a laptop's share away from home
// leaves it: a folder with a FUSE file system mounted over it whose server never reads a request, so
// that every look into it (a listing, a stat, an open) waits for as long as the share stays away.
// Brought back, the mount goes and the folder under it, with whatever it held, answers again.
//
// A test that meets it in the program under test could wait for ever: Watch() brings the share back
// by itself once its bound passes, so that the test goes on and fails on Held() instead of hanging.
// Mounting needs /dev/fuse and the right to mount (root, as the suite runs in CI); without them the
// test is skipped with Refusal().

#include "support/FuseMount.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SilentShare {
public:
    explicit SilentShare(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        fd_ = MountFuse(folder_, "pelvarion-silent-share", refusal_);
    }
    ~SilentShare()
    {
        Held();
        BringBack();
    }
    SilentShare(const SilentShare&) = delete;
    SilentShare& operator=(const SilentShare&) = delete;

    bool Silent() const { return fd_ >= 0; }
    QString Refusal() const { return refusal_; }

    // The share answers again: every look still waiting on it fails at once (the connection ends),
    // then the mount goes, and the folder shows what it held under it.
    void BringBack()
    {
        std::lock_guard lock(mutex_);
        if (fd_ < 0)
            return;
        ::close(fd_);
        fd_ = -1;
        UnmountFuse(folder_);
    }

    // From now on, the share is brought back by itself once `milliseconds` pass without Held().
    void Watch(int milliseconds)
    {
        Held();
        fired_ = false;
        watching_ = true;
        watch_ = std::thread([this, milliseconds] {
            std::unique_lock lock(watchMutex_);
            if (!ended_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [this] { return !watching_; })) {
                fired_ = true;
                lock.unlock();
                BringBack();
            }
        });
    }
    // Ends the watch: whether the share had to be brought back for the test to go on (what the test
    // did waited on it all that time).
    bool Held()
    {
        if (watch_.joinable()) {
            {
                std::lock_guard lock(watchMutex_);
                watching_ = false;
            }
            ended_.notify_all();
            watch_.join();
        }
        return fired_;
    }

private:
    QByteArray folder_;
    QString refusal_;
    int fd_ = -1;
    std::mutex mutex_;
    std::mutex watchMutex_;
    std::condition_variable ended_;
    std::thread watch_;
    bool watching_ = false;
    bool fired_ = false;
};
