#include "AtomicWrite.h"
#include "AtomicWriteInternals.h"
#include "HereCalls.h"

#include "LinkedWork.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QByteArrayList>
#include <QList>
#include <QScopeGuard>
#include <QSet>
#include <cerrno>
#include <mutex>
#include <tuple>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace WriteInternals;

namespace {

// The program's own copies: the names a guarded write sets aside a version under, noted before the
// version leaves the target's name (a kill at any step leaves it noted), and afterwards the versions
// that hold what its caller knew, kept only because no lease could show that nobody holds them. A
// version told to the keeper as another program's is theirs, no longer the program's. The note
// lives in the data folder, one copy a line: its path, its target's, and once settled the digest,
// size and time of what it held. A line noted before the set-aside may carry the digests of the
// versions its write knew and of what it put in their place.
struct OwnCopy {
    QString copy;
    QString target;
    QByteArray digest; // empty: noted before the set-aside, not settled
    qint64 size = -1;
    qint64 modified = -1;
    QList<QByteArray> known; // not settled: the digests of the versions the write knew
    QByteArray written;      // not settled: the digest of what the write put under the name
};

bool operator==(const OwnCopy& a, const OwnCopy& b)
{
    return a.copy == b.copy && a.target == b.target && a.digest == b.digest && a.size == b.size &&
           a.modified == b.modified && a.known == b.known && a.written == b.written;
}

// The record a thread settling aside works on, given when it started (the data folder of that start).
thread_local QString t_recordPath;

QString OwnCopiesPath()
{
    if (!t_recordPath.isEmpty())
        return t_recordPath;
    return G_DataPath.isEmpty() ? QString() : G_DataPath + QStringLiteral("/.pelvarion-copies");
}

// The record is read and written again whole: a start settling it on a thread of its own and a save
// noting a copy meanwhile take turns, each reading what the other wrote. Held only while the record
// itself is read and written, never while a copy it names is looked at (that may be through a link
// into a share that does not answer).
std::mutex& RecordMutex()
{
    static auto* turn = new std::mutex;
    return *turn;
}

// The turn of this process, and of the helper that writes on a share for it (pelvarion-files, which
// notes and settles copies there): the data folder itself is locked while the record is read and
// written (a folder of the program's own, local as the program's lock; where it takes no lock, the
// turn is this process's only).
class RecordTurn {
public:
    RecordTurn() : lock_(RecordMutex())
    {
#ifdef Q_OS_UNIX
        const QString path = OwnCopiesPath();
        if (path.isEmpty())
            return;
        folder_ = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_ >= 0)
            while (::flock(folder_, LOCK_EX) != 0 && errno == EINTR) {
            }
#endif
    }
    ~RecordTurn()
    {
#ifdef Q_OS_UNIX
        if (folder_ >= 0)
            ::close(folder_);
#endif
    }
    RecordTurn(const RecordTurn&) = delete;
    RecordTurn& operator=(const RecordTurn&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    int folder_ = -1;
};

// The copies noted by the saves of this run still under way, taken under RecordTurn. A save notes
// its copy before it sets the version in place aside under that name: a start's settling that reads
// the record in between finds the note naming nothing yet, which is no dead save's, and leaves it.
QSet<QString>& UnderWay()
{
    static auto* underWay = new QSet<QString>;
    return *underWay;
}
thread_local QStringList t_underWay;

// A record the program writes holds a line for each save under way or copy kept for want of a lease:
// a few lines. What stands beyond these bounds (a damaged record, a file put there by hand) is no
// record of the program's, and is neither read nor kept: a start does not spend its time on it.
constexpr qint64 kRecordBytes = 256 * 1024;
constexpr int kRecordLines = 256;

// The record's bytes, up to its bound and a byte more (which tells that more stands there). Only a
// regular file of that name is the program's record, read where it stands: a link (made by a sync
// tool or a dot-file manager) is not followed, and nothing else (a pipe, a device) is opened in a way
// that could wait for a writer.
QByteArray ReadRecordBytes(const QString& path)
{
    QFile file(path);
    return OpenOwnRegularFile(file, QIODevice::ReadOnly) ? file.read(kRecordBytes + 1) : QByteArray();
}

QList<OwnCopy> ReadOwnCopies()
{
    QList<OwnCopy> copies;
    if (OwnCopiesPath().isEmpty())
        return copies;
    QByteArray bytes = ReadRecordBytes(OwnCopiesPath());
    if (bytes.size() > kRecordBytes) {
        bytes.truncate(kRecordBytes);
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    }
    for (const QByteArray& line : SplitLines(bytes)) {
        if (copies.size() >= kRecordLines)
            break;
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
        } else if (fields.size() == 4) {
            for (const QByteArray& known : fields[2].split(','))
                if (!known.isEmpty())
                    own.known << QByteArray::fromHex(known);
            own.written = QByteArray::fromHex(fields[3]);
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
        // Only the record the program wrote goes: what else stands under its name (a link, a pipe)
        // is not the program's to remove.
        if (const QFileInfo record(path); record.isFile() && !record.isSymLink())
            QFile::remove(path);
        return;
    }
    QByteArray bytes;
    for (const OwnCopy& own : copies) {
        bytes += own.copy.toUtf8() + '\t' + own.target.toUtf8();
        if (!own.digest.isEmpty())
            bytes += '\t' + own.digest.toHex() + '\t' + QByteArray::number(own.size) + '\t' +
                     QByteArray::number(own.modified);
        else if (!own.known.isEmpty() && !own.written.isEmpty()) {
            QByteArrayList known;
            for (const QByteArray& digest : own.known)
                known << digest.toHex();
            bytes += '\t' + known.join(',') + '\t' + own.written.toHex();
        }
        bytes += '\n';
    }
    // Replaced by a rename whatever stands there: a link in its place is not written through (it
    // may name any file, another tank's records among them).
    t_quiet = true;
    WriteOwnFileAtomically(path, bytes);
    t_quiet = false;
}

// The file's size and modification time, as a writer into it changes them.
std::pair<qint64, qint64> Stamp(const QString& path)
{
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

} // namespace

namespace WriteInternals {

QByteArray DigestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

thread_local QStringList t_noted;

void NoteOwnCopy(const QString& copy, const QString& target, const ReplacedVersion& replaced)
{
    if (copy.isEmpty() || OwnCopiesPath().isEmpty())
        return;
    t_noted << copy;
    const RecordTurn turn;
    UnderWay().insert(copy);
    t_underWay << copy;
    QList<OwnCopy> copies = ReadOwnCopies();
    for (const OwnCopy& own : std::as_const(copies))
        if (own.copy == copy)
            return;
    OwnCopy noted;
    noted.copy = copy;
    noted.target = target;
    noted.known = replaced.knownDigests;
    noted.written = replaced.written;
    copies << noted;
    WriteOwnCopies(copies);
}

void EndOwnCopyNotes()
{
    if (t_underWay.isEmpty())
        return;
    const RecordTurn turn;
    for (const QString& copy : std::as_const(t_underWay))
        UnderWay().remove(copy);
    t_underWay.clear();
}

void SettleOwnCopyNotes(const QStringList& noted, const QStringList& own, const QStringList& others)
{
    if (noted.isEmpty())
        return;
    // Named in the journal before the record lets them go: a kill between the two leaves each named
    // in one or the other, which the next start names in turn.
    for (const QString& other : others)
        if (noted.contains(other))
            LogEntry(QStringLiteral("Enregistrement"), QString(),
                     QStringLiteral("Version trouvée sous le nom du fichier au moment de l'enregistrement, "
                                    "conservée sous ") +
                         other);
    const RecordTurn turn;
    QList<OwnCopy> copies = ReadOwnCopies();
    for (qsizetype k = copies.size() - 1; k >= 0; --k) {
        OwnCopy& entry = copies[k];
        if (!noted.contains(entry.copy))
            continue;
        QByteArray bytes;
        int error = 0;
        if (!own.contains(entry.copy) || !ReadWholeFileHere(entry.copy, bytes, error)) {
            copies.removeAt(k);
            continue;
        }
        entry.digest = DigestOf(bytes);
        std::tie(entry.size, entry.modified) = Stamp(entry.copy);
    }
    WriteOwnCopies(copies);
}

} // namespace WriteInternals

namespace {

// Whether a line of the record names what a guarded write sets aside, as it set it aside: a copy
// under a name of the program's making (KeptCopyPath), beside its file (the folder written in, as the
// system resolves it, so that no link leads elsewhere), a file of its own and not the file itself,
// which stands. Any other line is not the program's, whatever wrote it there (a damaged record, a data
// folder brought from another computer, a hand edit): its file is never touched.
bool NamesAnOwnCopy(const OwnCopy& own)
{
    const QFileInfo copy(own.copy);
    const QFileInfo target(own.target);
    if (!QDir::isAbsolutePath(own.copy) || !QDir::isAbsolutePath(own.target) ||
        QDir::cleanPath(own.copy) != own.copy || QDir::cleanPath(own.target) != own.target)
        return false;
    if (!IsKeptCopyName(copy.fileName()) || copy.fileName() == target.fileName() ||
        copy.absolutePath() != target.absolutePath() ||
        RealFolder(copy.absolutePath()) != copy.absolutePath())
        return false;
#ifdef Q_OS_UNIX
    struct stat copyStat {};
    struct stat targetStat {};
    if (::lstat(QFile::encodeName(own.copy).constData(), &copyStat) != 0 || !S_ISREG(copyStat.st_mode) ||
        ::lstat(QFile::encodeName(own.target).constData(), &targetStat) != 0 || !S_ISREG(targetStat.st_mode))
        return false;
    return copyStat.st_dev != targetStat.st_dev || copyStat.st_ino != targetStat.st_ino;
#else
    return copy.isFile() && !copy.isSymLink() && target.isFile() && !target.isSymLink();
#endif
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

bool FinishCutWrite(const OwnCopy& own, const QString& newFile, bool heldHere = false);

// Removes a copy noted as the program's own (NamesAnOwnCopy) when `holdsNothingNew` accepts what it
// holds and no other program has it open for writing; where no lease can be had, `unproved` decides.
// Each copy looked at leaves the note unless a writer holds it (looked at again later); what stays
// is logged. A line that names no copy of the program's goes from the record, its file untouched.
QStringList
SettleOwnCopiesWhere(const std::function<bool(const OwnCopy&)>& concerned,
                     const std::function<bool(const OwnCopy&, const QByteArray&)>& holdsNothingNew,
                     const std::function<bool(const OwnCopy&)>& unproved, const QString& when,
                     bool leaveUnderWay = false, bool finishCutWrites = false)
{
    QList<OwnCopy> copies;
    {
        const RecordTurn turn;
        copies = ReadOwnCopies();
        if (leaveUnderWay)
            copies.removeIf([](const OwnCopy& own) { return UnderWay().contains(own.copy); });
    }
    QList<OwnCopy> gone;
    QStringList removed;
    QStringList kept;
    qint64 budget = kOwnCopiesReadBudget;
    for (const OwnCopy& own : copies) {
        if (!concerned(own))
            continue;
        if (!NamesAnOwnCopy(own)) {
            gone << own;
            continue;
        }
        // What looking costs: the copy read whole, and its file too when the copy is to hold nothing
        // the file lacks. A record may name files of any size (hard links to one large file, line
        // after line): past the budget a line waits, untouched, for a later look.
        const qint64 cost =
            QFileInfo(own.copy).size() + (own.digest.isEmpty() ? QFileInfo(own.target).size() : 0);
        if (cost > budget)
            continue;
        budget -= cost;
        // A write cut short with its new file under the kept name is finished first: what stays
        // there then is the version it replaced.
        if (finishCutWrites && own.digest.isEmpty())
            FinishCutWrite(own, own.copy);
        // The new file of a write under way (another copy of the program) stands under the name
        // for an instant, locked by its writer.
        const Settled settled =
            LockedByWriter(own.copy) ? Settled::Held : SettleVersion(own.copy, [&](const QByteArray& bytes) {
                return holdsNothingNew(own, bytes);
            });
        if (settled == Settled::Removed ||
            (settled == Settled::Unproved && unproved(own) && QFile::remove(own.copy))) {
            removed << own.copy;
            gone << own;
        } else if (settled != Settled::Held && settled != Settled::Unproved) {
            kept << own.copy;
            gone << own;
        }
    }
    if (!gone.isEmpty()) {
        // What was noted meanwhile stays: only the lines looked at here leave.
        const RecordTurn turn;
        QList<OwnCopy> still = ReadOwnCopies();
        still.removeIf([&gone](const OwnCopy& own) { return gone.contains(own); });
        WriteOwnCopies(still);
    }
    if (!removed.isEmpty())
        LogEntry(when, QString(),
                 QStringLiteral("Copie(s) mise(s) à part par le programme et ne contenant rien de plus, "
                                "supprimée(s) : ") +
                     removed.join(QStringLiteral(", ")));
    if (!kept.isEmpty()) {
        LogEntry(when, QString(),
                 QStringLiteral("Copie(s) mise(s) à part par le programme contenant d'autres données, "
                                "conservée(s) : ") +
                     kept.join(QStringLiteral(", ")));
        // A start's: a save cut short left them, and nobody was told.
        if (leaveUnderWay)
            NoteCopiesKeptAtStart(kept);
    }
    return removed;
}

// Whether a settled copy holds what it held when it was set aside: a copy trimmed or written into
// since is no longer the program's.
bool HoldsWhatWasRecorded(const OwnCopy& own, const QByteArray& bytes)
{
    return !own.digest.isEmpty() && bytes.size() == own.size && DigestOf(bytes) == own.digest;
}

// Whether a copy noted before its set-aside holds a version its write knew (what the window read, or
// last tried to save), while a file stands under the name again: the write landed, or a later save of
// the same window did (its helper died midway, the window saved again), cut short before it removed
// the version it replaced. That version is the one the keeper's save was made to replace; another
// program's stands aside under no known digest.
bool ReplacedByItsWrite(const OwnCopy& own, const QByteArray& bytes)
{
    return !own.written.isEmpty() && own.known.contains(DigestOf(bytes));
}

// A write cut short after its new file was whole, while the version it read still held the name:
// the new file under `newFile` holds what the line says the write put there and `own.target` a
// version it knew. The keeper asked for that save: it is finished now, the version read set aside
// under the line's name, where the settling finds it replaced by its write and removes it. Only the
// line's own names move, each by a step that writes over nothing.
bool FinishCutWrite(const OwnCopy& own, const QString& newFile, bool heldHere)
{
    // A file the settling that found it holds locked is no live writer's; any other may be.
    if (own.written.isEmpty() || own.known.isEmpty() || (!heldHere && LockedByWriter(newFile)))
        return false;
    if (DigestOf(ReadAll(newFile)) != own.written || !own.known.contains(DigestOf(ReadAll(own.target))))
        return false;
    bool finished = false;
    if (newFile == own.copy) {
        // The new file stands under the kept name (the write exchanges names): one exchange puts each
        // where the write meant it.
        finished = Exchange(own.copy, own.target) == Swap::Done;
    } else if (SetAside(own.target, own.copy) == Aside::Done) {
        finished = MoveNoReplace(newFile, own.target) == Move::Done;
        if (!finished)
            MoveNoReplace(own.copy, own.target);
    }
    if (finished)
        LogEntry(QStringLiteral("Démarrage"), QString(),
                 QStringLiteral("Enregistrement interrompu de ") + own.target +
                     QStringLiteral(" achevé : la version enregistrée est mise à sa place"));
    return finished;
}

} // namespace

namespace WriteInternals {

bool FinishNotedWrite(const QString& target, const QString& newFile, bool heldHere)
{
    QList<OwnCopy> copies;
    {
        const RecordTurn turn;
        copies = ReadOwnCopies();
    }
    for (const OwnCopy& own : std::as_const(copies))
        if (own.target == target && own.digest.isEmpty() && !NameTaken(own.copy) &&
            FinishCutWrite(own, newFile, heldHere))
            return true;
    return false;
}

} // namespace WriteInternals

namespace {

std::mutex& KeptAtStartMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

QStringList& KeptAtStart()
{
    static auto* kept = new QStringList;
    return *kept;
}

} // namespace

QStringList TakeCopiesKeptAtStart()
{
    const std::lock_guard lock(KeptAtStartMutex());
    return std::exchange(KeptAtStart(), {});
}

void NoteCopiesKeptAtStart(const QStringList& copies)
{
    const std::lock_guard lock(KeptAtStartMutex());
    for (const QString& copy : copies)
        if (!KeptAtStart().contains(copy))
            KeptAtStart() << copy;
}

QStringList RemoveOwnCopiesOf(const QString& path)
{
    const QString target = LinkedFile(path);
    return SettleOwnCopiesWhere(
        [&target](const OwnCopy& own) { return own.target == target && !own.digest.isEmpty(); },
        [](const OwnCopy& own, const QByteArray& bytes) { return HoldsWhatWasRecorded(own, bytes); },
        // Without a lease, a copy nothing wrote into since it was set aside.
        [](const OwnCopy& own) { return Stamp(own.copy) == std::pair(own.size, own.modified); },
        QStringLiteral("Enregistrement"));
}

QStringList RemoveOwnCopiesLeft(const QString& dataPath, const QString& within)
{
    const QString before = t_recordPath;
    t_recordPath = dataPath.isEmpty() ? QString() : dataPath + QStringLiteral("/.pelvarion-copies");
    const auto restore = qScopeGuard([&before] { t_recordPath = before; });
    // The copies of one folder: those beside its files, as the system resolves it (a link of the data
    // folder to a tank's folder, or the folder of the file a file link names).
    QString place;
    const bool dataFolder = !within.isEmpty() && within == dataPath;
    if (!within.isEmpty()) {
        const QFileInfo link(within);
        place = dataFolder ? within
                           : RealFolder(link.isDir() ? within : QFileInfo(LinkedFile(within)).absolutePath());
        if (place.isEmpty())
            return {};
    }
    const auto inPlace = [&place, dataFolder](const OwnCopy& own) {
        if (place.isEmpty())
            return true;
        if (!own.copy.startsWith(place + u'/'))
            return false;
        // A linked folder's own: those beside the files in it, not in a folder under it (which may be
        // another link's, whose work may not be over).
        if (!dataFolder)
            return QFileInfo(own.copy).absolutePath() == place;
        // The data folder's own: no folder on the way is a link, which may lead to a share away
        // (a line written through one is settled with the rest, once every link's work is over).
        QString folder = QFileInfo(own.copy).absolutePath();
        for (; folder.size() > place.size(); folder = QFileInfo(folder).absolutePath())
            if (StandsAsLink(folder))
                return false;
        return folder == place;
    };
    return SettleOwnCopiesWhere(
        inPlace,
        [](const OwnCopy& own, const QByteArray& bytes) {
            // Settled, it holds what was set aside; noted only, a kill came before it was looked at:
            // nothing the file lacks, or the version the write replaced, a file standing under the
            // name (an edit's old lines, which the keeper changed).
            if (!own.digest.isEmpty())
                return HoldsWhatWasRecorded(own, bytes);
            return ReplacedByItsWrite(own, bytes) || HoldsNothingMore(bytes, ReadAll(own.target));
        },
        [](const OwnCopy&) { return true; }, QStringLiteral("Démarrage"), true, true);
}
