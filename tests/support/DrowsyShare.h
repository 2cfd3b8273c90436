#pragma once

// A network share asleep, as a home NAS whose disks spin down: a folder with a FUSE file system
// mounted over it whose server answers the mount's greeting, then holds every request. The first
// request wakes it; `wakeMs` later it is back: the requests it held end (as a lost connection ends
// them: a look that was waiting comes back without an answer) and every look after that answers
// from the folder under the mount, with whatever it held. A share woken that never comes back (a
// NAS that does not start) is one whose `wakeMs` is longer than the test: BringBack() ends it.
//
// The server is a thread of the test program: the program under test looks at a share only through
// a process of its own (FolderAnswers), so nothing it does holds the thread that wakes the share.
// Mounting needs /dev/fuse and the right to mount (root, as the suite runs in CI); without them the
// test is skipped with Refusal().

#include "support/FuseMount.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

class DrowsyShare {
public:
    DrowsyShare(const QString& folder, int wakeMs) : folder_(QFile::encodeName(folder)), wakeMs_(wakeMs)
    {
        fd_ = MountFuse(folder_, "pelvarion-drowsy-share", refusal_);
        if (fd_ < 0)
            return;
        mounted_ = true;
        if (!server_.Start([this] { Serve(); })) {
            refusal_ = QStringLiteral("no pipe");
            BringBack();
        }
    }
    ~DrowsyShare() { BringBack(); }
    DrowsyShare(const DrowsyShare&) = delete;
    DrowsyShare& operator=(const DrowsyShare&) = delete;

    bool Mounted() const { return mounted_; }
    QString Refusal() const { return refusal_; }
    // Whether a request woke it, and whether it came back since.
    bool Woken() const { return woken_; }
    bool Back() const { return !mounted_; }

    // Back at once, woken or not.
    void BringBack()
    {
        server_.Stop();
        Unmount();
    }

private:
    void Unmount()
    {
        const std::lock_guard lock(mutex_);
        if (fd_ < 0)
            return;
        // Closing the device ends the connection: every request still held fails (ENOTCONN).
        ::close(fd_);
        fd_ = -1;
        UnmountFuse(folder_);
        mounted_ = false;
    }

    void Serve()
    {
        using Clock = std::chrono::steady_clock;
        std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 1024 * 1024);
        Clock::time_point wakes {};
        for (;;) {
            int timeout = -1;
            if (woken_) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(wakes - Clock::now()).count();
                if (left <= 0) {
                    Unmount();
                    return;
                }
                timeout = int(left);
            }
            const ssize_t got = server_.NextRequest(fd_, buffer, buffer.size(), timeout);
            if (got == 0)
                continue; // the time to wake, if it came, is told at the loop's top
            if (got < 0)
                return;
            fuse_in_header in {};
            std::memcpy(&in, buffer.data(), sizeof in);
            if (in.opcode == FUSE_INIT) {
                if (!AnswerFuseInit(fd_, buffer.data(), size_t(got)))
                    return;
                continue;
            }
            // Held, never answered; the first one starts the disks.
            if (!woken_) {
                woken_ = true;
                wakes = Clock::now() + std::chrono::milliseconds(wakeMs_);
            }
        }
    }

    QByteArray folder_;
    int wakeMs_ = 0;
    QString refusal_;
    std::mutex mutex_;
    int fd_ = -1;
    FuseServer server_;
    std::atomic<bool> mounted_ {false};
    std::atomic<bool> woken_ {false};
};
