#include "AtomicWriteInternals.h"

#include "Globals.h"
#include "Log.h"
#include "TextCodec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <cerrno>
#include <tuple>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace WriteInternals;

namespace {

// The program's own copies: the names a guarded write sets aside a version under, noted before the
// version leaves the target's name (a kill at any step leaves it noted), and afterwards the versions
// that hold what its caller knew, kept only because no lease could show that nobody holds them. A
// version told to the keeper as another program's is theirs, no longer the program's. The note
// lives in the data folder, one copy a line: its path, its target's, and once settled the digest,
// size and time of what it held.
struct OwnCopy {
    QString copy;
    QString target;
    QByteArray digest; // empty: noted before the set-aside, not settled
    qint64 size = -1;
    qint64 modified = -1;
};

QString OwnCopiesPath()
{
    return G_DataPath.isEmpty() ? QString() : G_DataPath + QStringLiteral("/.pelvarion-copies");
}

QList<OwnCopy> ReadOwnCopies()
{
    QList<OwnCopy> copies;
    QFile file(OwnCopiesPath());
    if (OwnCopiesPath().isEmpty() || !file.open(QIODevice::ReadOnly))
        return copies;
    for (const QByteArray& line : SplitLines(file.readAll())) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 2 || fields[0].isEmpty() || fields[1].isEmpty())
            continue;
        OwnCopy own;
        own.copy = QString::fromUtf8(fields[0]);
        own.target = QString::fromUtf8(fields[1]);
        if (fields.size() == 5) {
            own.digest = QByteArray::fromHex(fields[2]);
            own.size = fields[3].toLongLong();
            own.modified = fields[4].toLongLong();
        }
        copies << own;
    }
    return copies;
}

void WriteOwnCopies(const QList<OwnCopy>& copies)
{
    const QString path = OwnCopiesPath();
    if (path.isEmpty())
        return;
    if (copies.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QByteArray bytes;
    for (const OwnCopy& own : copies) {
        bytes += own.copy.toUtf8() + '\t' + own.target.toUtf8();
        if (!own.digest.isEmpty())
            bytes += '\t' + own.digest.toHex() + '\t' + QByteArray::number(own.size) + '\t' +
                     QByteArray::number(own.modified);
        bytes += '\n';
    }
    t_quiet = true;
    WriteRefetchableFileAtomically(path, bytes);
    t_quiet = false;
}

QByteArray DigestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The file's size and modification time, as a writer into it changes them.
std::pair<qint64, qint64> Stamp(const QString& path)
{
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

} // namespace

namespace WriteInternals {

thread_local QStringList t_noted;

void NoteOwnCopy(const QString& copy, const QString& target)
{
    if (copy.isEmpty() || OwnCopiesPath().isEmpty())
        return;
    t_noted << copy;
    QList<OwnCopy> copies = ReadOwnCopies();
    for (const OwnCopy& own : std::as_const(copies))
        if (own.copy == copy)
            return;
    OwnCopy noted;
    noted.copy = copy;
    noted.target = target;
    copies << noted;
    WriteOwnCopies(copies);
}

// Once a write is over: a name noted for it that holds nothing, or another program's version the
// keeper is told of, is no longer the program's; the caller's own version kept for want of a lease
// stays noted with what it held, for the next save or the closing to remove.
void SettleOwnCopyNotes(const QStringList& noted, const QStringList& own)
{
    if (noted.isEmpty())
        return;
    QList<OwnCopy> copies = ReadOwnCopies();
    for (qsizetype k = copies.size() - 1; k >= 0; --k) {
        OwnCopy& entry = copies[k];
        if (!noted.contains(entry.copy))
            continue;
        QFile file(entry.copy);
        if (!own.contains(entry.copy) || !file.open(QIODevice::ReadOnly)) {
            copies.removeAt(k);
            continue;
        }
        entry.digest = DigestOf(file.readAll());
        std::tie(entry.size, entry.modified) = Stamp(entry.copy);
    }
    WriteOwnCopies(copies);
}

} // namespace WriteInternals

namespace {

// Whether every line of `copy` is a line of `target`: a copy that holds nothing more loses nothing
// when it goes.
bool HoldsNothingMore(const QByteArray& copy, const QByteArray& target)
{
    const QList<QByteArray> lines = SplitLines(target);
    const QSet<QByteArray> held(lines.cbegin(), lines.cend());
    for (const QByteArray& line : SplitLines(copy))
        if (!held.contains(line))
            return false;
    return true;
}

bool LockedByWriter(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// Removes a copy noted as the program's own when `holdsNothingNew` accepts what it holds and no
// other program has it open for writing; where no lease can be had, `unproved` decides. Each copy
// looked at leaves the note unless a writer holds it (looked at again later); what stays is logged.
QStringList
SettleOwnCopiesWhere(const std::function<bool(const OwnCopy&)>& concerned,
                     const std::function<bool(const OwnCopy&, const QByteArray&)>& holdsNothingNew,
                     const std::function<bool(const OwnCopy&)>& unproved, const QString& when)
{
    const QList<OwnCopy> copies = ReadOwnCopies();
    QList<OwnCopy> still;
    QStringList removed;
    QStringList kept;
    for (const OwnCopy& own : copies) {
        if (!concerned(own)) {
            still << own;
            continue;
        }
        if (!NameTaken(own.copy))
            continue;
        // The new file of a write under way (another copy of the program) stands under the name
        // for an instant, locked by its writer.
        const Settled settled =
            LockedByWriter(own.copy) ? Settled::Held : SettleVersion(own.copy, [&](const QByteArray& bytes) {
                return holdsNothingNew(own, bytes);
            });
        if (settled == Settled::Removed ||
            (settled == Settled::Unproved && unproved(own) && QFile::remove(own.copy)))
            removed << own.copy;
        else if (settled == Settled::Held || settled == Settled::Unproved)
            still << own;
        else
            kept << own.copy;
    }
    if (still.size() != copies.size())
        WriteOwnCopies(still);
    if (!removed.isEmpty())
        LogEntry(when, QString(),
                 QStringLiteral("Copie(s) mise(s) à part par le programme et ne contenant rien de plus, "
                                "supprimée(s) : ") +
                     removed.join(QStringLiteral(", ")));
    if (!kept.isEmpty())
        LogEntry(when, QString(),
                 QStringLiteral("Copie(s) mise(s) à part par le programme contenant d'autres données, "
                                "conservée(s) : ") +
                     kept.join(QStringLiteral(", ")));
    return removed;
}

} // namespace

QStringList RemoveOwnCopiesOf(const QString& path)
{
    const QString target = LinkedFile(path);
    return SettleOwnCopiesWhere(
        [&target](const OwnCopy& own) { return own.target == target && !own.digest.isEmpty(); },
        [](const OwnCopy& own, const QByteArray& bytes) { return DigestOf(bytes) == own.digest; },
        // Without a lease, a copy nothing wrote into since it was set aside.
        [](const OwnCopy& own) { return Stamp(own.copy) == std::pair(own.size, own.modified); },
        QStringLiteral("Enregistrement"));
}

QStringList RemoveOwnCopiesLeft()
{
    return SettleOwnCopiesWhere([](const OwnCopy&) { return true; },
                                [](const OwnCopy& own, const QByteArray& bytes) {
                                    return HoldsNothingMore(bytes, ReadAll(own.target));
                                },
                                [](const OwnCopy&) { return true; }, QStringLiteral("Démarrage"));
}
