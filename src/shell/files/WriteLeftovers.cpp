#include "AtomicWrite.h"
#include "AtomicWriteInternals.h"
#include "HereCalls.h"

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace WriteInternals;

namespace {

QStringList NamesOf(const QList<StandingEntry>& entries, bool filesOnly)
{
    QStringList names;
    for (const StandingEntry& entry : entries)
        if (entry.kind == StandingEntry::File || (!filesOnly && entry.kind != StandingEntry::Folder))
            names << entry.name;
    return names;
}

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

// Whether the file `target` holds every line of the file `path`, both read whole (a file that does
// not read holds nothing known).
bool TargetHoldsAllOf(const QString& target, const QString& path)
{
    QByteArray copyBytes;
    QByteArray heldBytes;
    int error = 0;
    return ReadWholeFileHere(path, copyBytes, error) && ReadWholeFileHere(target, heldBytes, error) &&
           !heldBytes.isEmpty() && HoldsNothingMore(copyBytes, heldBytes);
}

// A finished file that no live writer holds (a guarded write killed after the new file was whole):
// put under its target's name when that name is free, else kept under a name of its own, unless the
// target holds every line of it already (a later save landed): then it holds nothing to keep, and
// goes. The lock is taken first and kept while it moves, as for a leftover.
void PlaceFinished(const QString& path, const QString& target)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return;
    }
#endif
    // The save noted as the one that replaces the version under the name is finished first: a
    // deletion holds no line its target lacks, and is no less the keeper's word than an addition.
    if (FinishNotedWrite(target, path, true)) {
#ifdef Q_OS_UNIX
        if (fd >= 0)
            ::close(fd);
#endif
        return;
    }
    if (TargetHoldsAllOf(target, path) && QFile::remove(path)) {
#ifdef Q_OS_UNIX
        if (fd >= 0)
            ::close(fd);
#endif
        LogEntry(QStringLiteral("Démarrage"), QString(),
                 QStringLiteral("Fichier terminé par un enregistrement interrompu, ") + path +
                     QStringLiteral(", supprimé : ") + target +
                     QStringLiteral(" en contient déjà chaque ligne"));
        return;
    }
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
    // Kept beside a file that holds something else: the keeper is told.
    if (!placed.isEmpty() && placed != target)
        NoteCopiesKeptAtStart({placed});
    if (!placed.isEmpty())
        LogEntry(QStringLiteral("Démarrage"), QString(),
                 QStringLiteral("Fichier terminé par un enregistrement interrompu, ") + path +
                     (placed == target ? QStringLiteral(", mis à sa place : ")
                                       : QStringLiteral(", conservé sous : ")) +
                     placed);
}

// In `dir` (its entries `entries`): the finished files no live writer holds are put in place, the
// temporaries no live writer holds removed, of every target, or of `only` when it is given. Only a
// regular file is the writer's: a link under such a name is someone else's.
QStringList SettleWritesIn(const QDir& dir, const QList<StandingEntry>& entries, const QString& only)
{
    QStringList removed;
    const QStringList files = NamesOf(entries, false);
    for (const QString& file : NamesOf(entries, true)) {
        const QString finishedFor = TargetOfMarked(file, kFinishedMark);
        if (!finishedFor.isEmpty() && (only.isEmpty() || finishedFor == only)) {
            PlaceFinished(dir.filePath(file), dir.filePath(finishedFor));
            continue;
        }
        // Only what this writer made and marked as its own: a keeper's file stays, whatever its name.
        const QString target = TargetOfTemporary(file);
        if (target.isEmpty() || (!only.isEmpty() && target != only))
            continue;
        // Without locks to go by, only beside the file it was written for, or for a kept copy (only
        // ever written new, so its writer's temporary stands alone).
        const bool beside = files.contains(target) || IsKeptCopyName(target);
        // A save killed once its new file was whole: the keeper asked for it, it is finished.
        if (beside && FinishNotedWrite(dir.filePath(target), dir.filePath(file), false))
            continue;
        if (RemoveUnlessWritten(dir.filePath(file), beside) == Writer::Gone)
            removed << dir.filePath(file);
    }
    if (!removed.isEmpty())
        LogEntry(QStringLiteral("Démarrage"), QString(),
                 QStringLiteral("Copie(s) laissée(s) par un enregistrement interrompu supprimée(s) : ") +
                     removed.join(QStringLiteral(", ")));
    return removed;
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
    // Every name looked at, not a pattern: a "[" or a "*" in the target's name is no wildcard. What
    // the folder holds is looked at as it stands: the data folder's links lead where a save there
    // must not wait.
    for (const QString& candidate : NamesOf(EntriesAsTheyStand(folder.absolutePath()), true)) {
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

QStringList SettleWritesThroughFileLink(const QString& link)
{
    // A link to a folder is no file a save writes through.
    const QFileInfo named(link);
    if (!named.isSymLink() || named.isDir())
        return {};
    const QFileInfo linked(LinkedFile(link));
    if (linked.absolutePath() == RealFolder(named.absolutePath()) || !linked.absoluteDir().exists())
        return {};
    return SettleWritesIn(linked.absoluteDir(), EntriesAsTheyStand(linked.absolutePath()), linked.fileName());
}

QStringList RemoveWriteLeftoversUnder(const QString& folder, int depth, QStringList* linksMet)
{
    QStringList removed;
    const QDir dir(folder);
    const QList<StandingEntry> entries = EntriesAsTheyStand(folder);
    removed << SettleWritesIn(dir, entries, QString());
    for (const StandingEntry& entry : entries) {
        const QString path = dir.filePath(entry.name);
        if (entry.kind == StandingEntry::Folder && depth > 0) {
            removed << RemoveWriteLeftoversUnder(path, depth - 1, linksMet);
        } else if (entry.kind == StandingEntry::Link) {
            // A file here that is a link (into a synced folder) is written in the folder of the file
            // it names: what a write of it left stands there, beside that file.
            if (linksMet)
                *linksMet << path;
            else
                removed << SettleWritesThroughFileLink(path);
        }
    }
    return removed;
}

QStringList RemoveWriteLeftoversThroughLink(const QString& link, int depth)
{
    if (!QFileInfo(link).isSymLink())
        return {};
    const QString real = RealFolder(link);
    if (real.isEmpty() || !QFileInfo(real).isDir())
        return {};
    // A link back to the folder it stands in, or above it, would have the start walk what holds the
    // data folder (a home, a whole disk): a tank's folder is never that, and the data folder's own
    // walk has already settled whatever of it is the program's.
    const QString beside = RealFolder(QFileInfo(link).absolutePath());
    if (beside.isEmpty() || real == QStringLiteral("/") || (beside + u'/').startsWith(real + u'/'))
        return {};
    return RemoveWriteLeftoversUnder(real, depth);
}

QStringList SettleWritesThroughLink(const QString& link)
{
    // The saves the keeper names go into "MyFiles": its own files there, not its folders, are what a
    // write of the program's may have left half-done. Any other folder a link leads to is the keeper's.
    const QFileInfo named(link);
    if (named.isDir())
        return named.fileName() == QStringLiteral("MyFiles") ? RemoveWriteLeftoversThroughLink(link, 0)
                                                               : QStringList();
    return SettleWritesThroughFileLink(link);
}

namespace WriteInternals {

void RemoveEarlierFinished(const QString& target, const QString& finished)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QByteArray ours = ReadAll(finished);
    QStringList removed;
    for (const QString& name : NamesOf(EntriesAsTheyStand(folder.absolutePath()), true)) {
        const QString path = folder.filePath(name);
        if (TargetOfMarked(name, kFinishedMark) != info.fileName() || path == finished)
            continue;
        if (HoldsNothingMore(ReadAll(path), ours) && RemoveUnlessWritten(path, false) == Writer::Gone)
            removed << path;
    }
    if (!removed.isEmpty())
        LogEntry(QStringLiteral("Enregistrement"), QString(),
                 QStringLiteral("Fichier(s) terminé(s) par un enregistrement précédent de ") + target +
                     QStringLiteral(", remplacé(s) par celui-ci qui contient tout : ") +
                     removed.join(QStringLiteral(", ")) + QStringLiteral(" ; en attente : ") + finished);
}

} // namespace WriteInternals
