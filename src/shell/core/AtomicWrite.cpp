#include "AtomicWrite.h"

#include "Globals.h"
#include "Log.h"
#include "TextCodec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif
#endif

namespace {

// The mark of this writer's temporaries, between the target's name and six random characters. A
// keeper names a copy with a word ("Data.par.backup", "Rapport.pdf.MyCopy", "Facture.iPhone"),
// another program with its own marks ("Notes.txt~", ".~lock.Notes.txt#"); nobody types a tilde after
// a dot followed by this program's name, so a name that carries it is one this writer made, and a
// start-up may remove it without asking. Six random characters of any shape, as the older writer
// gave, are no such sign: its leftovers stay where they are.
const QString kTemporaryMark = QStringLiteral(".~pelvarion-");
// The mark of a finished file (written, on the disk, closed) that a guarded write is about to put in
// a name it may leave free for an instant: the start-up never removes it, it puts it in place.
const QString kFinishedMark = QStringLiteral(".~pelvarion+");
constexpr int kRandomLength = 6;
static_assert(kWriteTemporarySuffixBytes == 12 + kRandomLength);

std::function<bool(WriteStep)>& StepHook()
{
    static std::function<bool(WriteStep)> hook;
    return hook;
}

// Whether a test stopped the write under way as a killed program stops: nothing after it runs.
thread_local bool t_killed = false;
// The writer's own note writes meet no test hook: a test stops or fails the write it looks at.
thread_local bool t_quiet = false;

bool Reached(WriteStep step)
{
    if (t_quiet)
        return true;
    if (StepHook() && !StepHook()(step))
        t_killed = true;
    return !t_killed;
}

std::function<bool(WriteCall)>& FailureHook()
{
    static std::function<bool(WriteCall)> hook;
    return hook;
}

int& InjectedError()
{
    static int error = EIO;
    return error;
}

// The system's error of the call that failed the last write (0: none known).
thread_local int t_lastError = 0;

// Whether a call that succeeded is to fail all the same (tests); errno then says what a failing
// system says.
bool Injected(WriteCall call)
{
    if (t_quiet || !FailureHook() || !FailureHook()(call))
        return false;
    errno = InjectedError();
    return true;
}

bool IsRandomPart(const QString& text)
{
    if (text.size() != kRandomLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

QString RandomPart()
{
    static const char16_t kChars[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int k = 0; k < kRandomLength; ++k)
        s += QChar(kChars[QRandomGenerator::global()->bounded(62u)]);
    return s;
}

// The target's name of a name made of it, `mark` and the random part, or an empty text.
QString TargetOfMarked(const QString& fileName, const QString& mark)
{
    const qsizetype at = fileName.size() - kRandomLength - mark.size();
    if (at <= 0 || !fileName.mid(at).startsWith(mark) || !IsRandomPart(fileName.right(kRandomLength)))
        return QString();
    return fileName.left(at);
}

// The target's name of a temporary name, or an empty text when the name is no temporary's.
QString TargetOfTemporary(const QString& fileName)
{
    return TargetOfMarked(fileName, kTemporaryMark);
}

QString NativePathOf(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool RenameOver(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(NativePathOf(from).toStdU16String()),
                            std::filesystem::path(NativePathOf(to).toStdU16String()), ec);
    return !ec;
}

enum class Swap {
    Done,
    NoOldFile,   // nothing stands under the second name
    Unsupported, // no such call here (an old kernel, a share, a file system that refuses the flag)
};

// Swaps the names of two files in one step: each is, at every moment, one of the two files whole,
// and nothing saved under either name meanwhile is written over.
Swap Exchange(const QString& a, const QString& b)
{
    if (Injected(WriteCall::Exchange))
        return Swap::Unsupported;
#if defined(Q_OS_LINUX) && defined(SYS_renameat2)
    const QByteArray from = QFile::encodeName(a);
    const QByteArray to = QFile::encodeName(b);
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
        return Swap::Done;
    // The first name is the writer's own and there: a missing name is the second.
    return errno == ENOENT ? Swap::NoOldFile : Swap::Unsupported;
#else
    Q_UNUSED(a);
    Q_UNUSED(b);
    return Swap::Unsupported;
#endif
}

enum class Move { Done, Taken, Failed };

// A name something stands under: a file, or a link that leads nowhere.
bool NameTaken(const QString& path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// What a rename that refuses to replace did.
enum class NoReplace {
    Done,
    Taken,       // a file stands under the second name
    Missing,     // nothing stands under the first name
    Unsupported, // no such rename here (an old kernel, a share, a file system that refuses the flag)
    Failed,      // any other failure (an I/O error)
};

// Gives `from` the name `to` only while no file has that name.
NoReplace RenameRefusingToReplace(const QString& from, const QString& to)
{
#if defined(Q_OS_LINUX) && defined(SYS_renameat2)
    if (Injected(WriteCall::NoReplaceRename))
        return NoReplace::Unsupported;
    if (::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                  QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0)
        return NoReplace::Done;
    switch (errno) {
    case EEXIST: return NoReplace::Taken;
    case ENOENT: return NoReplace::Missing;
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP: return NoReplace::Unsupported;
    default: return NoReplace::Failed;
    }
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    return NoReplace::Unsupported;
#endif
}

// Gives a file of this writer's own (`from`, a name nobody else writes) the name `to` only while no
// file has that name: nothing is ever written over.
Move MoveNoReplace(const QString& from, const QString& to)
{
    const NoReplace renamed = RenameRefusingToReplace(from, to);
    if (renamed == NoReplace::Done)
        return Move::Done;
    if (renamed == NoReplace::Taken)
        return Move::Taken;
#ifdef Q_OS_UNIX
    // A second name, then the first one gone: the link is refused when the name is taken. The first
    // name is removed by name, which only a name of this writer's own allows.
    if (!Injected(WriteCall::HardLink)) {
        const QByteArray source = QFile::encodeName(from);
        if (::link(source.constData(), QFile::encodeName(to).constData()) == 0) {
            ::unlink(source.constData());
            return Move::Done;
        }
        if (errno == EEXIST)
            return Move::Taken;
    }
#endif
    // A file system without either: the name is looked at first, the rest of an instant is its risk.
    if (NameTaken(to))
        return Move::Taken;
    return RenameOver(from, to) ? Move::Done : Move::Failed;
}

enum class Aside { Done, NothingThere, Taken, Failed };

// Moves whatever file stands under `path` (another program's, written at any instant) to the free
// name `keep`, never over a file there. Without a rename that refuses to replace, `keep` is made
// first, empty and new, and the file renamed over it: the one rename takes whatever stands under the
// name at that instant and writes over nothing but the empty file made for it. A hard link and the
// removal of the first name would not do: a version saved by rename between the two would be removed.
Aside SetAside(const QString& path, const QString& keep)
{
    if (Injected(WriteCall::SetAside))
        return Aside::Failed;
    switch (RenameRefusingToReplace(path, keep)) {
    case NoReplace::Done: return Aside::Done;
    case NoReplace::Taken: return Aside::Taken;
    case NoReplace::Missing: return Aside::NothingThere;
    case NoReplace::Failed: return Aside::Failed;
    case NoReplace::Unsupported: break;
    }
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(path);
    const QByteArray dest = QFile::encodeName(keep);
    const int made = ::open(dest.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0)
        return errno == EEXIST ? Aside::Taken : Aside::Failed;
    ::close(made);
    if (::rename(source.constData(), dest.constData()) == 0)
        return Aside::Done;
    const int error = errno;
    ::unlink(dest.constData());
    errno = error;
    return error == ENOENT ? Aside::NothingThere : Aside::Failed;
#else
    if (!QFileInfo::exists(path))
        return Aside::NothingThere;
    if (QFileInfo::exists(keep))
        return Aside::Taken;
    return RenameOver(path, keep) ? Aside::Done : Aside::Failed;
#endif
}

// A further free name of the shape of `keepAs` (a name of KeptCopyPath), for a second version set
// aside in the same replacement.
QString FurtherKeptPath(const QString& keepAs)
{
    static const QRegularExpression stamp(QStringLiteral(" [0-9]{8}-[0-9]{6}(-[0-9]+)?$"));
    const QFileInfo info(keepAs);
    QString base = info.completeBaseName();
    base.remove(stamp);
    return KeptCopyPath(info.absolutePath() + u'/' + base +
                        (info.suffix().isEmpty() ? QString() : u'.' + info.suffix()));
}

#ifdef Q_OS_LINUX
// The break of a lease is told by SIGIO, whose default ends the program. This program takes no
// input by signals, and a break asks for nothing but the lease's release, which follows at once.
void IgnoreLeaseBreaks()
{
    static const bool ignored = [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL)
            std::signal(SIGIO, SIG_IGN);
        return true;
    }();
    Q_UNUSED(ignored);
}

bool ReadWhole(int fd, QByteArray& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.append(buffer, got);
    }
}
#endif

// What became of a version a replacement took out of the name.
enum class Settled {
    Removed,  // it held what the caller knows and nobody had it open for writing: gone, as a rename
              // would have removed it
    Other,    // another version (or one that does not read): kept
    Held,     // what the caller knows, but another program has it open for writing: kept
    Unproved, // what the caller knows, where no lease can be had (a share, another account's file):
              // kept for now, the program's own copy, no other program's version
};

// Looks at the version a replacement took out of the name, now under `path`, and removes it when it
// is the one the caller knows (a rename would have removed it) and no other program has it open for
// writing: a program that opened it before the replacement may write into it still, and its bytes
// would go into a file of no name. A reader costs nothing: what it reads stays whole. On Linux the
// kernel grants a read lease only while nobody has the file open for writing; while it is held,
// another open for writing waits for its release, so the bytes looked at are those removed.
Settled SettleVersion(const QString& path, const std::function<bool(const QByteArray&)>& known)
{
#ifdef Q_OS_LINUX
    if (!known)
        return Settled::Other;
    IgnoreLeaseBreaks();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return Settled::Other;
    const int refused = Injected(WriteCall::Lease)              ? EINVAL
                        : ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 0
                                                                : errno;
    Settled settled = Settled::Other;
    QByteArray bytes;
    if (refused == EAGAIN) {
        settled = Settled::Held;
    } else if (!ReadWhole(fd, bytes) || !known(bytes)) {
        settled = Settled::Other;
    } else if (refused != 0) {
        settled = Settled::Unproved;
    } else {
        struct stat leased {};
        struct stat named {};
        // Still the leased file under that name, and no open for writing begun meanwhile (a break
        // pending turns the lease's type): the name goes while the lease holds every writer back.
        const bool same = ::fstat(fd, &leased) == 0 && ::stat(native.constData(), &named) == 0 &&
                          leased.st_ino == named.st_ino && leased.st_dev == named.st_dev;
        if (same && ::fcntl(fd, F_GETLEASE) == F_RDLCK)
            settled = ::unlink(native.constData()) == 0 ? Settled::Removed : Settled::Unproved;
        else
            settled = Settled::Held;
    }
    if (refused == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return settled;
#else
    Q_UNUSED(path);
    // No lease here: the bytes alone tell another version from the caller's.
    QFile file(path);
    if (!known || !file.open(QIODevice::ReadOnly))
        return Settled::Other;
    return known(file.readAll()) ? Settled::Unproved : Settled::Other;
#endif
}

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

// Notes a name a version is about to be set aside under (its own file from that instant).
thread_local QStringList t_noted; // the names noted by the write under way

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

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

void LogFailure(const QString& path, const QString& what)
{
    LogEntry(QStringLiteral("Enregistrement"), QString(),
             QStringLiteral("Échec de l'enregistrement de ") + path + QStringLiteral(" : ") + what);
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder's entries on the disk, once a name in it changed: until then a power cut may bring the
// folder back as it was, the old file under the name of a save the keeper was told of. A file system
// that cannot sync a folder (EINVAL) keeps its names its own way, and a folder that cannot be opened
// for it leaves nothing more to do: neither fails the write.
bool SyncFolder(const QString& target)
{
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error == 0 && Injected(WriteCall::FolderSync))
        error = EIO;
    if (error == 0 && Injected(WriteCall::FolderSyncUnsupported))
        error = EINVAL;
    if (error == 0 || error == EINVAL || error == EROFS || error == ENOTSUP)
        return true;
    LogFailure(target, QStringLiteral("le dossier n'a pas pu être écrit sur le disque (") +
                           SystemError(error) + u')');
    return false;
#else
    Q_UNUSED(target);
    return true;
#endif
}

// The temporary file of one write, beside its target: made new, and locked from a second descriptor
// of its own for as long as it exists, so that the file itself can be closed (and its closing
// checked) before the rename. Destroyed without Commit, as a killed program would leave it: closed
// and unlocked, still on disk.
class Temporary {
public:
    explicit Temporary(const QString& targetPath) : target_(targetPath) {}
    ~Temporary()
    {
#ifdef Q_OS_UNIX
        if (lockFd_ >= 0)
            ::close(lockFd_);
#endif
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool Make()
    {
        for (int attempt = 0; attempt < 16; ++attempt) {
            file_.setFileName(target_ + kTemporaryMark + RandomPart());
            if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                continue;
            if (Lock())
                return true;
            // Another copy's start-up clean-up took the name the moment it was made: it removes it.
            file_.close();
        }
        LogFailure(target_, QStringLiteral("aucun fichier temporaire ne peut être créé (") +
                                file_.errorString() + u')');
        return false;
    }
    QFile& File()
    {
        return file_;
    }
    QString Path() const
    {
        return file_.fileName();
    }
    // The file (closed by now) took another name.
    void MovedTo(const QString& path)
    {
        file_.setFileName(path);
    }

    // Every byte on the disk and the file closed; false when the system said otherwise.
    bool Finish(bool sync)
    {
        if (!file_.flush() || Injected(WriteCall::Flush))
            return Fail(QStringLiteral("vidage refusé (") + file_.errorString() + u')', errno);
#ifdef Q_OS_UNIX
        // On disk before the rename: after a power cut the name points at whole content. A write
        // the disk could not take (a full quota, a share gone) is often told here only.
        if (sync && (::fsync(file_.handle()) != 0 || Injected(WriteCall::Sync)))
            return Fail(QStringLiteral("écriture sur le disque refusée (") + SystemError(errno) + u')',
                        errno);
#else
        Q_UNUSED(sync);
#endif
        // A network share tells some write errors at the closing only.
        file_.close();
        const int error = errno;
        if (file_.error() != QFileDevice::NoError || Injected(WriteCall::Close))
            return Fail(QStringLiteral("fermeture refusée (") + file_.errorString() + u')',
                        file_.error() != QFileDevice::NoError ? error : errno);
        return true;
    }

    // Removes the temporary of a write that failed, only while its name still holds this write's
    // own file: a file another program put there is never removed. Always false.
    bool Cancel()
    {
        file_.close();
        if (HoldsOwnFile())
            QFile::remove(file_.fileName());
        return false;
    }

private:
    bool HoldsOwnFile() const
    {
#ifdef Q_OS_UNIX
        struct stat own {};
        struct stat named {};
        if (lockFd_ >= 0)
            return ::fstat(lockFd_, &own) == 0 &&
                   ::stat(QFile::encodeName(file_.fileName()).constData(), &named) == 0 &&
                   own.st_ino == named.st_ino && own.st_dev == named.st_dev;
#endif
        return true;
    }
    bool Lock()
    {
#ifdef Q_OS_UNIX
        const QByteArray native = QFile::encodeName(file_.fileName());
        lockFd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (lockFd_ < 0)
            return false;
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(lockFd_);
            lockFd_ = -1;
            return false;
        }
        // Still under its name: a clean-up that locked and removed it first left us a file of no name.
        struct stat locked {};
        struct stat named {};
        if (::fstat(lockFd_, &locked) != 0 || ::stat(native.constData(), &named) != 0 ||
            locked.st_ino != named.st_ino || locked.st_dev != named.st_dev) {
            ::close(lockFd_);
            lockFd_ = -1;
            return false;
        }
#endif
        return true;
    }
    bool Fail(const QString& what, int error)
    {
        t_lastError = error;
        LogFailure(target_, what);
        return Cancel();
    }

    QString target_;
    QFile file_;
    int lockFd_ = -1;
};

// What a guarded write tells its caller of each version it set aside (the first is the version
// replaced, under `keepAs`; the others were saved under the name meanwhile): a version settled as
// gone is not told; one kept only for want of a lease is the program's own copy.
void Tell(ReplacedVersion& replaced, const QString& aside, Settled settled)
{
    const bool kept = settled != Settled::Removed;
    if (aside == replaced.keepAs)
        replaced.kept = kept;
    else if (kept)
        replaced.keptAlso << aside;
    if (settled == Settled::Unproved)
        replaced.own << aside;
}

// A move into the target's name left free (the new file's, or a version put back).
Move MoveToName(const QString& from, const QString& target)
{
    return Injected(WriteCall::LastRename) ? Move::Failed : MoveNoReplace(from, target);
}

// Where the file system has no exchange: the new file (under `keepAs` on entry) takes its finished
// name, the version in place leaves the target's name for a kept one, and the new file takes the free
// name by a move that refuses to replace. A version saved under the name in between is another
// version: it is set aside in turn, and the new file tries again. A crash at any point leaves the
// target's name holding a version whole, or free with the finished file beside it, which the
// start-up puts there; every version set aside stands under a kept name.
bool ReplaceWithoutExchange(Temporary& temp, const QString& target, ReplacedVersion& replaced)
{
    QString finished;
    for (int attempt = 0; attempt < 16 && finished.isEmpty(); ++attempt) {
        const QString name = target + kFinishedMark + RandomPart();
        const Move move = MoveNoReplace(temp.Path(), name);
        if (move == Move::Done)
            finished = name;
        else if (move == Move::Failed)
            break;
    }
    if (finished.isEmpty()) {
        LogFailure(target, QStringLiteral("le fichier temporaire ne peut pas prendre son nom"));
        return temp.Cancel();
    }
    temp.MovedTo(finished);
    if (!Reached(WriteStep::Finished))
        return false;
    QStringList aside;   // every version set aside, in the order found
    bool failed = false; // a call failed: no other version is the cause
    for (int round = 0; round < 8 && !failed; ++round) {
        const QString keep = aside.isEmpty() ? replaced.keepAs : FurtherKeptPath(replaced.keepAs);
        NoteOwnCopy(keep, target);
        const Aside moved = keep.isEmpty() ? Aside::Failed : SetAside(target, keep);
        if (moved == Aside::Taken)
            break;
        if (moved == Aside::Failed) {
            failed = true;
            LogFailure(target, QStringLiteral("la version en place ne peut pas être mise à part (") +
                                   SystemError(t_lastError = errno) + u')');
            break;
        }
        if (moved == Aside::Done) {
            aside << keep;
            if (!Reached(WriteStep::SetAside))
                return false;
        }
        const Move put = MoveToName(finished, target);
        if (put == Move::Done) {
            for (const QString& version : std::as_const(aside))
                Tell(replaced, version, SettleVersion(version, replaced.known));
            return true;
        }
        if (put == Move::Failed) {
            failed = true;
            LogFailure(target, QStringLiteral("le nouveau fichier ne peut pas prendre son nom (") +
                                   SystemError(t_lastError = errno) + u')');
        }
    }
    // Given up. A name left free by a failing call takes back the version last set aside, whole, as
    // it stood there; only where that fails too does the finished file wait for the next start.
    if (failed && !aside.isEmpty() && !NameTaken(target) && MoveToName(aside.last(), target) == Move::Done)
        aside.removeLast();
    // Another version stands under the name and cannot be set aside, or came again and again.
    replaced.refused = !failed;
    if (!failed)
        LogFailure(target, QStringLiteral("la version remplacée ne peut pas être conservée à part"));
    // A version of the name stays whole: every one set aside is kept, the new file goes.
    const bool standing = NameTaken(target);
    replaced.emptied = !standing;
    // With the name empty nothing goes: the version the caller read is its own copy all the same.
    const auto held = [&replaced](const QString& version) {
        return replaced.known && replaced.known(ReadAll(version)) ? Settled::Unproved : Settled::Other;
    };
    for (const QString& version : std::as_const(aside))
        Tell(replaced, version, standing ? SettleVersion(version, replaced.known) : held(version));
    if (standing)
        return temp.Cancel();
    return false;
}

// Puts the temporary in the target's place, keeping what stood there unless the caller knows it
// (ReplacedVersion): the new file takes the kept copy's name, then exchanges it with the target's,
// so that the version taken out has that name from the instant it leaves the target's; a crash at
// any point leaves each version whole under a name no start-up removes, or the new one still under
// the temporary's. Without an exchange, ReplaceWithoutExchange.
bool ReplaceKeeping(Temporary& temp, const QString& target, ReplacedVersion& replaced)
{
    const QString temporary = temp.Path();
    NoteOwnCopy(replaced.keepAs, target);
    if (replaced.keepAs.isEmpty() || MoveNoReplace(temporary, replaced.keepAs) != Move::Done) {
        LogFailure(target, QStringLiteral("aucun nom n'est libre pour la version remplacée"));
        return temp.Cancel();
    }
    temp.MovedTo(replaced.keepAs);
    if (!Reached(WriteStep::Aside))
        return false;
    // A file removed and made again meanwhile is looked at again, a few times only.
    for (int round = 0; round < 4; ++round) {
        const Swap swap = Exchange(replaced.keepAs, target);
        if (swap == Swap::Done) {
            if (!Reached(WriteStep::Exchanged))
                return false;
            Tell(replaced, replaced.keepAs, SettleVersion(replaced.keepAs, replaced.known));
            return true;
        }
        if (swap == Swap::Unsupported)
            break;
        // Nothing to keep: the name is free, and taken only while it still is.
        const Move move = MoveNoReplace(replaced.keepAs, target);
        if (move == Move::Done)
            return true;
        if (move == Move::Failed)
            break;
    }
    return ReplaceWithoutExchange(temp, target, replaced);
}

// Puts the temporary in the target's place by one rename.
bool Replace(Temporary& temp, const QString& target)
{
    if (!RenameOver(temp.Path(), target)) {
        LogFailure(target, QStringLiteral("le fichier temporaire ne peut pas prendre son nom"));
        return temp.Cancel();
    }
    return true;
}

// The file a save of `path` replaces: `path` itself, or the file its link names (a link to a link
// followed to its end). The link stays a link: the file it names is replaced in its own folder.
QString LinkedFile(const QString& path)
{
    QString file = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40 && QFileInfo(file).isSymLink(); ++hop)
        file = QFileInfo(file).symLinkTarget();
    return file;
}

// The kept name chosen beside a link, moved beside the file the link names: a version is only ever
// renamed within its own folder.
void KeepBeside(ReplacedVersion& replaced, const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (replaced.keepAs.isEmpty() || QFileInfo(replaced.keepAs).absolutePath() == folder)
        return;
    replaced.keepAs = folder + u'/' + QFileInfo(replaced.keepAs).fileName();
    if (NameTaken(replaced.keepAs))
        replaced.keepAs = FurtherKeptPath(replaced.keepAs);
}

// The new file takes the group and the mode of the file it replaces: a file shared by the members
// of a group stays theirs, where the saver belongs to that group (else the system refuses, and the
// saver's group is what it gets).
void KeepOwnership(const QString& temporary, const QString& target)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(temporary);
    struct stat old {};
    struct stat made {};
    if (::stat(QFile::encodeName(target).constData(), &old) != 0 || ::stat(native.constData(), &made) != 0)
        return;
    if (made.st_gid != old.st_gid && ::chown(native.constData(), uid_t(-1), old.st_gid) != 0)
        LogFailure(target, QStringLiteral("le groupe du fichier n'a pas pu être gardé (") +
                               SystemError(errno) + u')');
    ::chmod(native.constData(), old.st_mode & 07777);
#else
    QFile::setPermissions(temporary, QFile::permissions(target));
#endif
}

bool WriteThroughTemporary(const QString& path, const std::function<bool(Temporary&)>& fill,
                           const std::function<bool()>& beforeCommit, ReplacedVersion* replaced,
                           bool syncFirst)
{
    const QString target = LinkedFile(path);
    if (!t_quiet) {
        t_killed = false;
        t_lastError = 0;
        t_noted.clear();
    }
    Temporary temp(target);
    if (!temp.Make())
        return false;
    if (!Reached(WriteStep::Created))
        return false;
    if (!fill(temp))
        return temp.Cancel();
    if (!Reached(WriteStep::Written))
        return false;
    if (!temp.Finish(syncFirst))
        return false;
    if (QFileInfo::exists(target))
        KeepOwnership(temp.Path(), target);
    if (!Reached(WriteStep::Synced))
        return false;
    if (beforeCommit && !beforeCommit())
        return temp.Cancel();
    if (!Reached(WriteStep::Checked))
        return false;
    if (replaced)
        KeepBeside(*replaced, target);
    const bool inPlace = replaced ? ReplaceKeeping(temp, target, *replaced) : Replace(temp, target);
    if (replaced && !t_killed) {
        // Once a new version stands, the copies an earlier save kept for want of a lease go, when
        // nothing wrote into them since (this write's own are not settled yet).
        if (inPlace)
            RemoveOwnCopiesOf(target);
        SettleOwnCopyNotes(std::exchange(t_noted, {}), replaced->own);
    }
    if (!inPlace)
        return false;
    if (replaced)
        replaced->placed = true;
    if (!Reached(WriteStep::Renamed))
        return true;
    // The copy given again at every start does not wait for the disk, its folder neither.
    if (syncFirst && !SyncFolder(target))
        return false;
    if (!Reached(WriteStep::FolderSynced))
        return true;
    RemoveWriteLeftovers(target);
    return true;
}

std::function<bool(Temporary&)> BytesInto(const QString& path, const QByteArray& bytes)
{
    return [path, &bytes](Temporary& temp) {
        if (temp.File().write(bytes) == bytes.size() && !Injected(WriteCall::Write))
            return true;
        t_lastError = errno;
        LogFailure(path, QStringLiteral("écriture refusée (") + temp.File().errorString() + u')');
        return false;
    };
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

bool WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         const std::function<bool()>& beforeCommit, ReplacedVersion* replaced)
{
    return WriteThroughTemporary(path, BytesInto(path, bytes), beforeCommit, replaced, true);
}

bool WriteRefetchableFileAtomically(const QString& path, const QByteArray& bytes)
{
    return WriteThroughTemporary(path, BytesInto(path, bytes), {}, nullptr, false);
}

QString KeptCopyPath(const QString& basePath)
{
    const QFileInfo info(basePath);
    const QString stem = info.absolutePath() + u'/' + info.completeBaseName() + u' ' +
                         ShellNow().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString path = stem + suffix;
    // Two copies kept within one second each keep their own name.
    for (int n = 2; QFileInfo::exists(path) && n < 10000; ++n)
        path = stem + u'-' + QString::number(n) + suffix;
    return QFileInfo::exists(path) ? QString() : path;
}

bool IsKeptCopyName(const QString& fileName)
{
    static const QRegularExpression shape(QStringLiteral("^.+ [0-9]{8}-[0-9]{6}(-[0-9]+)?(\\.[^.]+)?$"));
    return shape.match(fileName).hasMatch();
}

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

int LastWriteError()
{
    return t_lastError;
}

QString WriteFailureCause(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("Le disque est plein.");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("Votre quota d'espace disque est atteint.");
#endif
    case EROFS: return QStringLiteral("Le disque n'accepte que la lecture.");
    case EACCES:
    case EPERM: return QStringLiteral("Le système refuse l'accès à ce dossier.");
    case EIO: return QStringLiteral("Le disque a signalé une erreur d'écriture.");
    default: return {};
    }
}

void SetWriteFailureErrorForTests(int error)
{
    InjectedError() = error;
}

void SetWriteStepHookForTests(std::function<bool(WriteStep)> hook)
{
    StepHook() = std::move(hook);
}

void SetWriteFailureForTests(std::function<bool(WriteCall)> hook)
{
    FailureHook() = std::move(hook);
}
