#pragma once

// A FUSE file system mounted over a folder, its server the caller's: the device's descriptor, which
// the stand-ins for a share (SilentShare, DeafShare, DeadShare) read, answer or close as the share
// they stand for would. Mounting needs /dev/fuse and the right to mount (root, as the suite runs in
// CI); without them, -1 and the reason in `refusal`, for the test to skip with.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
