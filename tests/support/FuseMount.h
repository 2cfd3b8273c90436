#pragma once

// A FUSE file system mounted over a folder, its server the caller's: the device's descriptor, which
// the stand-ins for a share (SilentShare, DeafShare, DeadShare) read, answer or close as the share
// they stand for would. Mounting needs /dev/fuse and the right to mount (root, as the suite runs in
// CI); without them, -1 and the reason in `refusal`, for the test to skip with. From the mount to
// UnmountFuse the folder is a share to the guard of the window thread (ShareGuard.h).

#include "support/ShareGuard.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

inline int MountFuse(const QByteArray& folder, const char* name, QString& refusal)
{
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        refusal = QStringLiteral("no /dev/fuse here: ") + QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // Its canonical path is taken while it is still the local folder.
    ShareGuard::Register(QFile::decodeName(folder), ShareGuard::Kind::Real);
    const QByteArray options = "fd=" + QByteArray::number(fd) + ",rootmode=40000,user_id=" +
                               QByteArray::number(::geteuid()) + ",group_id=" + QByteArray::number(::getegid());
    if (::mount(name, folder.constData(), "fuse", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        refusal = QStringLiteral("a share cannot be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
        ShareGuard::Unregister(QFile::decodeName(folder));
        ::close(fd);
        return -1;
    }
    return fd;
}

// The mount of MountFuse goes (lazily: a look still waiting on it ends with it), and the folder is
// local again. The guard forgets the share first: a share brought back by its own server's thread (a
// drowsy one waking) may be gone from the table of mounts the window thread reads the instant after,
// and the local folder it looks at then is no share.
inline void UnmountFuse(const QByteArray& folder)
{
    ShareGuard::Unregister(QFile::decodeName(folder));
    ::umount2(folder.constData(), MNT_DETACH);
}

// A server's answer to the mount's greeting (FUSE_INIT), read into `request` (`got` bytes): the
// kernel holds every other request until it comes. False when the device refused it.
inline bool AnswerFuseInit(int fd, const char* request, size_t got)
{
    fuse_in_header in {};
    std::memcpy(&in, request, sizeof in);
    fuse_init_in init {};
    std::memcpy(&init, request + sizeof in, std::min(sizeof init, got - sizeof in));
    struct {
        fuse_out_header head;
        fuse_init_out body;
    } reply {};
    reply.head.len = sizeof reply;
    reply.head.unique = in.unique;
    reply.body.major = FUSE_KERNEL_VERSION;
    reply.body.minor = std::min<uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
    reply.body.max_readahead = init.max_readahead;
    reply.body.max_write = 4096;
    reply.body.max_background = 16;
    reply.body.congestion_threshold = 12;
    return ::write(fd, &reply, sizeof reply) == ssize_t(sizeof reply);
}

// A stand-in's server: a thread of its own reading the device's requests, and the pipe that stops it
// wherever it waits for the next one.
class FuseServer {
public:
    FuseServer() = default;
    ~FuseServer() { Stop(); }
    FuseServer(const FuseServer&) = delete;
    FuseServer& operator=(const FuseServer&) = delete;

    // Runs `serve` on the thread; false (and no thread) when no pipe is to be had.
    bool Start(std::function<void()> serve)
    {
        if (::pipe2(stop_, O_CLOEXEC) != 0)
            return false;
        thread_ = std::thread(std::move(serve));
        return true;
    }

    // Ends the thread at its next wait and closes the pipe; nothing when it never started.
    void Stop()
    {
        if (thread_.joinable()) {
            const char stop = 's';
            [[maybe_unused]] const ssize_t written = ::write(stop_[1], &stop, 1);
            thread_.join();
        }
        for (int& end : stop_)
            if (end >= 0) {
                ::close(end);
                end = -1;
            }
    }

    // The next request of the device `fd`, read into `buffer` (at most `room` bytes): its size; 0 when
    // there is none yet (`timeoutMs` passed, or the wait was interrupted): ask again; -1 when the
    // server is stopped or the device gone.
    ssize_t NextRequest(int fd, std::vector<char>& buffer, size_t room, int timeoutMs = -1) const
    {
        pollfd waits[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeoutMs);
        if (ready < 0)
            return errno == EINTR ? 0 : -1;
        if (ready == 0)
            return 0;
        if (waits[1].revents)
            return -1;
        const ssize_t got = ::read(fd, buffer.data(), room);
        if (got >= ssize_t(sizeof(fuse_in_header)))
            return got;
        return got < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT) ? 0 : -1;
    }

private:
    int stop_[2] = {-1, -1};
    std::thread thread_;
};
