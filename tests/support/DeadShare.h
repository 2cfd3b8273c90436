#pragma once

// A network share whose server died: a folder with a FUSE file system mounted over it whose server
// is gone before it ever answered, so that every look into it (a listing, a stat, an open) fails at
// once, as the system says of a lost connection (ENOTCONN). Brought back, the mount goes and the
// folder under it, with whatever it held, answers again.
//
// Mounting needs /dev/fuse and the right to mount (root, as the suite runs in CI); without them the
// test is skipped with Refusal().

#include "support/FuseMount.h"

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
        const int fd = MountFuse(folder_, "pelvarion-dead-share", refusal_);
        if (fd < 0)
            return;
        // The server goes: the connection ends, and the mount stays behind it.
        ::close(fd);
        mounted_ = true;
    }
    ~DeadShare() { BringBack(); }
    DeadShare(const DeadShare&) = delete;
    DeadShare& operator=(const DeadShare&) = delete;

    bool Dead() const { return mounted_; }
    QString Refusal() const { return refusal_; }

    void BringBack()
    {
        if (!mounted_)
            return;
        UnmountFuse(folder_);
        mounted_ = false;
    }

private:
    QByteArray folder_;
    QString refusal_;
    bool mounted_ = false;
};
