#pragma once

// A FUSE file system mounted over a folder, its server the caller's: the device's descriptor, which
// the stand-ins for a share (SilentShare, DeafShare, DeadShare) read, answer or close as the share
// they stand for would. Mounting needs /dev/fuse and the right to mount (root, as the suite runs in
// CI); without them, -1 and the reason in `refusal`, for the test to skip with.

#include <QByteArray>
#include <QString>
#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <unistd.h>

inline int MountFuse(const QByteArray& folder, const char* name, QString& refusal)
{
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        refusal = QStringLiteral("no /dev/fuse here: ") + QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const QByteArray options = "fd=" + QByteArray::number(fd) + ",rootmode=40000,user_id=" +
                               QByteArray::number(::geteuid()) + ",group_id=" + QByteArray::number(::getegid());
    if (::mount(name, folder.constData(), "fuse", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        refusal = QStringLiteral("a share cannot be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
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
