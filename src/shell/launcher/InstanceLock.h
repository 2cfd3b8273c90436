#pragma once

// The lock that makes a second start on the same data folder refuse, whatever its runtime folder,
// session or computer; held until the program ends. A lock left by a copy that ended or crashed is
// taken over. The lock file is readable by every account, so that a copy run by another account
// sharing the folder finds it held; one that cannot be opened is never replaced.

#include <QString>
#include <QtGlobal>

enum class InstanceLockState {
    Held,           // this program holds it
    HeldElsewhere,  // another copy holds the kernel's lock on the file
    NotedElsewhere, // a file system without kernel locks: the holder's note names a running copy
    FolderReadOnly, // the data folder takes no file at all: nothing a second copy could change either
    Unusable,       // the lock file is there but cannot be opened (another account's, unreadable): its
                    // holder may be running, and a file put in its place would let both copies run
};
InstanceLockState TakeInstanceLock(const QString& dataPath);
void ReleaseInstanceLock();
QString InstanceLockPath(const QString& dataPath);

// Whether process `pid` is alive and runs this program (its executable is ours, or is named after
// the program); a process whose program cannot be seen (another account's, behind hidepid) counts as
// one, so that a copy is never taken for a stranger.
bool RunsThisProgram(qint64 pid);
