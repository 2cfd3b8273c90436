#include "shell/launcher/InstanceLock.h"

#include "shell/core/DataFolder.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/PathText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The lock is the kernel's own lock on a file of the data folder: every copy of the program that
// works on that folder sees it, whatever its runtime folder, session or computer (the kernel carries
// it to a network share's server), and it goes with the process however the process ends, so a file
// left by a crashed run is simply taken over. Taking it writes nothing that has to reach the disk
// before the first window.

namespace {

struct InstanceLockFile {
    int fd = -1;
    QString path;
};
InstanceLockFile& InstanceLock()
{
    static InstanceLockFile lock;
    return lock;
}

const QString kLockName = QStringLiteral("Pelvarion.lock");

// Who holds the lock, for whoever looks (the process, the program, the computer).
QByteArray HolderNote()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

void WriteNote(int fd)
{
    const QByteArray holder = HolderNote();
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, holder.constData(), size_t(holder.size()), 0);
        Q_UNUSED(written);
    }
}

// Where the file system keeps no locks, the holder's note is all there is to go by: a copy of this
// program still running on this computer holds it. Process numbers come round again after a reboot,
// so a note naming a live process of another program keeps nobody out; a note from another computer
// cannot be checked and does not keep the keeper out of the data folder either.
bool NoteNamesAnotherRunningCopy(int fd)
{
    char buffer[512];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return false;
    const QList<QByteArray> note = QByteArray(buffer, n).split('\n');
    if (note.size() < 3 || note[2] != QSysInfo::machineHostName().toUtf8())
        return false;
    bool ok = false;
    const qint64 pid = note[0].toLongLong(&ok);
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    return RunsThisProgram(pid);
}

// The lock file this copy opened for writing, readable by all (the note is no secret). A file of
// another account stays as it is: the system refuses the change.
void OpenToAll(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0644)
        ::fchmod(fd, 0644);
}

bool SameFile(int fd, const QByteArray& native)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(native.constData(), &named) == 0 &&
           opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
}

// A lock file of our own, locked and noted before it takes the name, put in place of one this
// program cannot write (left read-only, or by another account): the lock goes on with the name, so a
// copy that opened the old file finds it is no longer the one named and tries again. -1 when the
// folder does not take it.
int ReplaceLockFile(const QString& path)
{
    // Named and locked as the atomic writer's temporaries are: a kill before the rename leaves a file
    // the start-up's clean-up knows as the program's own and removes.
    const QString name = WriteTemporaryPath(path);
    if (name.isEmpty())
        return -1;
    const QByteArray temporary = PathText::Encode(name);
    const int fd = ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    ::fchmod(fd, 0644);
    const int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    Q_UNUSED(locked); // a file nobody else knows yet; a file system without locks has the note
    WriteNote(fd);
    if (::rename(temporary.constData(), PathText::Encode(path).constData()) != 0) {
        ::unlink(temporary.constData());
        ::close(fd);
        return -1;
    }
    return fd;
}

QString ProgramName(QString path)
{
    // A program replaced on disk while it runs is still that program.
    if (path.endsWith(QStringLiteral(" (deleted)")))
        path.chop(10);
    return PathText::FileName(path);
}

bool NamesThisProgram(const QString& path)
{
    const QString name = ProgramName(path);
    return !name.isEmpty() && (name == QStringLiteral("pelvarion") ||
                               name == ProgramName(QCoreApplication::applicationFilePath()));
}

} // namespace

QString InstanceLockPath(const QString& dataPath)
{
    return dataPath + u'/' + kLockName;
}

bool RunsThisProgram(qint64 pid)
{
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return false;
    const QString proc = QStringLiteral("/proc/") + QString::number(pid);
    if (!QFileInfo::exists(proc))
        return true; // alive, and hidden from this account
    QFile stat(proc + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && line.mid(close + 2, 1) == "Z")
            return false; // ended, not yet waited for
    }
    char target[4096];
    const QByteArray exe = PathText::Encode(proc + QStringLiteral("/exe"));
    const ssize_t n = ::readlink(exe.constData(), target, sizeof target - 1);
    if (n > 0)
        return NamesThisProgram(PathText::Decode(QByteArray(target, int(n))));
    if (errno == ENOENT)
        return false; // no program of its own: a kernel thread
    // Another account's process: its command line still says what it runs.
    QFile cmdline(proc + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return true;
    const QByteArray args = cmdline.readAll();
    if (args.isEmpty())
        return false;
    return NamesThisProgram(PathText::Decode(args.left(args.indexOf('\0'))));
}

InstanceLockState TakeInstanceLock(const QString& dataPath)
{
    const QString path = InstanceLockPath(dataPath);
    InstanceLockFile& lock = InstanceLock();
    if (lock.fd >= 0 && lock.path == path)
        return InstanceLockState::Held;
    ReleaseInstanceLock();
    const QByteArray native = PathText::Encode(path);
    // A copy ending at this moment removes its file while it still holds it: the lock taken must be
    // on the file that the name leads to, or two copies would each hold a file of their own.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Only a file of the lock's own: its note is written over whatever the file held, so a link
        // under its name (a sync tool's, a dot-file manager's) is never opened, and nothing else that
        // is no file (a pipe) is opened in a way that could wait.
        int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        bool foreign = fd < 0 && errno == ELOOP;
        const bool writable = fd >= 0;
        // A kernel lock needs no write access: a file left read-only, or by another account, is
        // locked as it can be opened.
        if (fd < 0 && !foreign)
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat opened {};
        if (fd >= 0 && ::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode)) {
            ::close(fd);
            fd = -1;
            foreign = true;
        }
        // Readable by every account whatever this one's umask (0600 under 077): a copy run by another
        // account sharing the folder must be able to open it to find it locked.
        if (writable && fd >= 0)
            OpenToAll(fd);
        if (foreign) {
            // The program's own lock file takes the name, as in place of a file it cannot write.
            // Nothing is opened through the link: what it names may lie on a share that holds any
            // open, beyond a kill. The data folder itself is locked meanwhile (a lock writes nothing),
            // so that a second start meeting the link at the same moment waits, then finds ours.
            const int folder =
                ::open(PathText::Encode(dataPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (folder >= 0 && ::flock(folder, LOCK_EX | LOCK_NB) != 0) {
                ::close(folder);
                ::usleep(50000);
                continue;
            }
            struct stat still {};
            if (::lstat(native.constData(), &still) == 0 && S_ISREG(still.st_mode)) {
                // Another start put its own lock file there meanwhile: it is opened as such.
                if (folder >= 0)
                    ::close(folder);
                continue;
            }
            const int ours = ReplaceLockFile(path);
            if (folder >= 0)
                ::close(folder);
            if (ours < 0)
                return FolderTakesFiles(dataPath) ? InstanceLockState::Unusable
                                                  : InstanceLockState::FolderReadOnly;
            lock = {ours, path};
            return InstanceLockState::Held;
        }
        if (fd < 0) {
            struct stat found {};
            if (::lstat(native.constData(), &found) != 0 && !FolderTakesFiles(dataPath))
                return InstanceLockState::FolderReadOnly;
            // A file this account cannot even read: whether its holder still runs cannot be told,
            // and putting a file of ours in its place would let both copies run.
            return InstanceLockState::Unusable;
        }
        bool kernelLocks = true;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                ::close(fd);
                return InstanceLockState::HeldElsewhere;
            }
            // No locks on this file system (ENOLCK, EOPNOTSUPP …): the note stands in for the lock.
            if (NoteNamesAnotherRunningCopy(fd)) {
                ::close(fd);
                return InstanceLockState::NotedElsewhere;
            }
            kernelLocks = false;
        }
        if (!SameFile(fd, native)) {
            ::close(fd);
            continue;
        }
        if (writable) {
            WriteNote(fd);
        } else if (const int ours = ReplaceLockFile(path); ours >= 0) {
            // The lock held on the old file keeps any other start out until ours has its name.
            ::close(fd);
            fd = ours;
        } else if (!kernelLocks && !FolderTakesFiles(dataPath)) {
            ::close(fd);
            return InstanceLockState::FolderReadOnly;
        }
        lock = {fd, path};
        return InstanceLockState::Held;
    }
    return InstanceLockState::HeldElsewhere;
}

void ReleaseInstanceLock()
{
    InstanceLockFile& lock = InstanceLock();
    if (lock.fd < 0)
        return;
    // Removed while still held, so that no other start takes the file on its way out.
    ::unlink(PathText::Encode(lock.path).constData());
    ::close(lock.fd);
    lock = {};
}
