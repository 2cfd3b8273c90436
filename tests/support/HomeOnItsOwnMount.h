#pragma once

// The keeper's home on a mount of its own, two folders below the test's folder as /home/<name> is
// below "/" for an encrypted home or one mounted for each account: a tmpfs at <test
// folder>/home/gardien, and the data folder moved under it (XDG_DATA_HOME its ".local/share"), with
// what it held (when there is none yet, a start finds it there). Every other folder of the test (its shares, their mount points, the local disk's
// folders) stays where it was, on another mount than the data folder's. Mounting needs the right to
// mount (root, as the suite runs in CI); without it, Mounted() is false and Refusal() says why, for
// the test to skip with. The data folder's place comes back, and the mount goes (lazily, should a
// helper still hold a file there), with the object.

#include "shell/core/Globals.h"
#include "support/TestEnv.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

class HomeOnItsOwnMount {
public:
    // Where the home is mounted; nothing is done when `mount` is false (a row with the home on the
    // test folder's own disk).
    explicit HomeOnItsOwnMount(bool mount = true)
    {
        if (!mount)
            return;
        const QString home = TestEnv::Root() + QStringLiteral("/home/gardien");
        if (!QDir().mkpath(home)) {
            refusal_ = QStringLiteral("no folder for the home");
            return;
        }
        const QByteArray point = QFile::encodeName(home);
        if (::mount("pelvarion-home", point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0) {
            refusal_ = QStringLiteral("a home cannot be mounted here: ") +
                       QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        point_ = point;
        const QString share = home + QStringLiteral("/.local/share");
        oldData_ = G_DataPath;
        oldXdg_ = qgetenv("XDG_DATA_HOME");
        QDir().mkpath(share);
        qputenv("XDG_DATA_HOME", QFile::encodeName(share));
        // A start yet to come finds its data folder there by itself.
        if (G_DataPath.isEmpty())
            return;
        const QString data = share + QStringLiteral("/Pelvarion");
        CopyTree(G_DataPath, data);
        G_DataPath = data;
    }
    ~HomeOnItsOwnMount()
    {
        if (point_.isEmpty())
            return;
        G_DataPath = oldData_;
        qputenv("XDG_DATA_HOME", oldXdg_);
        ::umount2(point_.constData(), MNT_DETACH);
    }
    HomeOnItsOwnMount(const HomeOnItsOwnMount&) = delete;
    HomeOnItsOwnMount& operator=(const HomeOnItsOwnMount&) = delete;

    // Whether the home is its own mount (false too when none was asked for).
    bool Mounted() const { return !point_.isEmpty(); }
    QString Refusal() const { return refusal_; }
    // Where it is mounted.
    QString Home() const { return QFile::decodeName(point_); }

private:
    static void CopyTree(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QFileInfo info = it.fileInfo();
            const QString target = to + u'/' + QDir(from).relativeFilePath(entry);
            QDir().mkpath(QFileInfo(target).path());
            if (info.isSymLink())
                QFile::link(info.symLinkTarget(), target);
            else if (info.isDir())
                QDir().mkpath(target);
            else
                QFile::copy(entry, target);
        }
    }

    QByteArray point_;
    QString refusal_;
    QString oldData_;
    QByteArray oldXdg_;
};
