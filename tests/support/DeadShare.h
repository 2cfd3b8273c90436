#pragma once

// A network share whose server died: a FUSE file system mounted over a folder, whose connection ends
// at once, the mount left in place. Every look into it fails at once with ENOTCONN, as a NAS that went
// down under a mount does, until the mount goes (at the end of the test), and the folder under it
// shows what it held. Mounting needs /dev/fuse and the right to mount; without them the test is
// skipped with Refusal().

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class DeadShare {
public:
    explicit DeadShare(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            refusal_ = QStringLiteral("no /dev/fuse here: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const QByteArray options = "fd=" + QByteArray::number(fd) +
                                   ",rootmode=40000,user_id=" + QByteArray::number(::geteuid()) +
                                   ",group_id=" + QByteArray::number(::getegid());
        if (::mount("pelvarion-dead-share", folder_.constData(), "fuse", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0)
            refusal_ = QStringLiteral("a share cannot be mounted here: ") +
                       QString::fromLocal8Bit(std::strerror(errno));
        else
            mounted_ = true;
        // The server goes: the mount stays, and every look into it fails.
        ::close(fd);
    }
    ~DeadShare() { BringBack(); }
    DeadShare(const DeadShare&) = delete;
    DeadShare& operator=(const DeadShare&) = delete;

    bool Dead() const { return mounted_; }
    QString Refusal() const { return refusal_; }

    // The mount goes, and the folder shows what it held under it.
    void BringBack()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
        mounted_ = false;
    }

private:
    QByteArray folder_;
    QString refusal_;
    bool mounted_ = false;
};
