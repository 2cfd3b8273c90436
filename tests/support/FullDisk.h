#pragma once

// A disk with no room left, as a NAS's whose disk filled up: a small tmpfs mounted over a folder of the
// test, its room taken by a file of the test's own (Fill), given back by removing it (MakeRoom). What
// the folder held before stays under the mount: the test writes its files once the disk is mounted.
// Mounting needs the right to mount (root, as the suite runs in CI); without it, Mounted() is false
// and Refusal() says why, for the test to skip with.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class FullDisk {
public:
    explicit FullDisk(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        if (::mount("pelvarion-full-disk", folder_.constData(), "tmpfs", 0, "size=256k") != 0)
            refusal_ = QString::fromLocal8Bit(std::strerror(errno));
        else
            mounted_ = true;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Mounted() const { return mounted_; }
    QString Refusal() const { return refusal_; }

    // Takes every block left: a write of a byte more fails with ENOSPC.
    void Fill()
    {
        const int fd = ::open(Filler().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
    }
    void MakeRoom() { ::unlink(Filler().constData()); }

private:
    QByteArray Filler() const { return folder_ + "/.filler"; }

    QByteArray folder_;
    bool mounted_ = false;
    QString refusal_;
};
