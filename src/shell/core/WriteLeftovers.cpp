#include "AtomicWriteInternals.h"

#include "Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace WriteInternals;

namespace {

// Who may still be writing a temporary found on disk.
enum class Writer {
    Gone,    // nobody holds it: what a killed write left; removed here, its lock still taken
    Live,    // a write under way holds it
    Unknown, // the file system keeps no locks (or the file does not open): no way to tell
};

// Removes the temporary `path` when no live writer holds it. The lock is taken first and kept until
// the name is gone, so that a writer starting on that very name meanwhile finds it taken.
Writer RemoveUnlessWritten(const QString& path, bool removeUnknown)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const bool removed = ::unlink(native.constData()) == 0;
            ::close(fd);
            return removed ? Writer::Gone : Writer::Unknown;
        }
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Writer::Live;
    }
#endif
    if (removeUnknown && QFile::remove(path))
        return Writer::Gone;
    return Writer::Unknown;
}

// A finished file that no live writer holds (a guarded write killed after the new file was whole):
// put under its target's name when that name is free, else kept under a name of its own. The lock is
// taken first and kept while it moves, as for a leftover.
void PlaceFinished(const QString& path, const QString& target)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return;
    }
#endif
    QString placed;
    for (int attempt = 0; attempt < 4 && placed.isEmpty(); ++attempt) {
        Move move = MoveNoReplace(path, target);
        if (move == Move::Done) {
            placed = target;
        } else if (move == Move::Taken) {
            const QString keep = KeptCopyPath(target);
            move = keep.isEmpty() ? Move::Failed : MoveNoReplace(path, keep);
            if (move == Move::Done)
                placed = keep;
        }
        if (move == Move::Failed)
            break;
    }
#ifdef Q_OS_UNIX
    if (fd >= 0)
        ::close(fd);
#endif
    if (!placed.isEmpty())
        LogEntry(QStringLiteral("Démarrage"), QString(),
                 QStringLiteral("Fichier terminé par un enregistrement interrompu, ") + path +
                     (placed == target ? QStringLiteral(", mis à sa place : ")
                                       : QStringLiteral(", conservé sous : ")) +
                     placed);
}

} // namespace

bool IsWriteLeftoverName(const QString& fileName, const QString& targetName)
{
    return !targetName.isEmpty() && TargetOfTemporary(fileName) == targetName;
}

QString WriteTemporaryPath(const QString& targetPath)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString path = targetPath + kTemporaryMark + RandomPart();
        if (!NameTaken(path))
            return path;
    }
    return {};
}

QStringList RemoveWriteLeftovers(const QString& path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    QStringList removed;
    const QDir folder = target.absoluteDir();
    // Every name looked at, not a pattern: a "[" or a "*" in the target's name is no wildcard.
    const QStringList candidates =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& candidate : candidates) {
        if (!IsWriteLeftoverName(candidate, name))
            continue;
        // Beside its target, as it always was where the file system keeps no locks.
        if (RemoveUnlessWritten(folder.filePath(candidate), true) == Writer::Gone)
            removed << candidate;
    }
    if (!removed.isEmpty())
        LogEntry(QStringLiteral("Enregistrement"), QString(),
                 QStringLiteral("Copie(s) laissée(s) par un enregistrement interrompu de ") + path +
                     QStringLiteral(" supprimée(s) : ") + removed.join(QStringLiteral(", ")));
    return removed;
}

QStringList RemoveWriteLeftoversUnder(const QString& folder, int depth)
{
    QStringList removed;
    const QDir dir(folder);
    if (!dir.exists())
        return removed;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : files) {
        const QString finishedFor = TargetOfMarked(file, kFinishedMark);
        if (!finishedFor.isEmpty()) {
            PlaceFinished(dir.filePath(file), dir.filePath(finishedFor));
            continue;
        }
        // Only what this writer made and marked as its own: a keeper's file stays, whatever its name.
        const QString target = TargetOfTemporary(file);
        if (target.isEmpty())
            continue;
        // Without locks to go by, only beside the file it was written for, or for a kept copy (only
        // ever written new, so its writer's temporary stands alone).
        const bool beside = files.contains(target) || IsKeptCopyName(target);
        if (RemoveUnlessWritten(dir.filePath(file), beside) == Writer::Gone)
            removed << dir.filePath(file);
    }
    if (!removed.isEmpty())
        LogEntry(QStringLiteral("Démarrage"), QString(),
                 QStringLiteral("Copie(s) laissée(s) par un enregistrement interrompu supprimée(s) : ") +
                     removed.join(QStringLiteral(", ")));
    if (depth > 0)
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            removed << RemoveWriteLeftoversUnder(dir.filePath(sub), depth - 1);
    return removed;
}
