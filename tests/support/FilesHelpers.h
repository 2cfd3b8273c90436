#pragma once

// The files helpers this test process started, killed (SIGKILL) as the system may kill one, or sent
// another signal (a logout's SIGTERM): a process whose parent is this one and whose name begins
// "pelvarion-file". Safe from any thread.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <unistd.h>

// How many were sent the signal.
inline int KillFilesHelpers(int signal = SIGKILL)
{
    int killed = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0)
            continue;
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ..."
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> after = line.mid(close + 2).split(' ');
        if (close < 0 || after.size() < 2 || after.at(1).toInt() != int(::getpid()) ||
            !line.contains("(pelvarion-file"))
            continue;
        if (::kill(pid.toInt(), signal) == 0)
            ++killed;
    }
    return killed;
}
