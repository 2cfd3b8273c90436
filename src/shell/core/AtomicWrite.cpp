#include "AtomicWrite.h"

#include "Log.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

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

bool Reached(WriteStep step)
{
    return !StepHook() || StepHook()(step);
}

std::function<bool(WriteCall)>& FailureHook()
{
    static std::function<bool(WriteCall)> hook;
    return hook;
}

// Whether a call that succeeded is to fail all the same (tests).
bool Injected(WriteCall call)
{
    return FailureHook() && FailureHook()(call);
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

#ifdef Q_OS_UNIX
// A rename that refuses to replace: 0 once done, else its errno; ENOSYS where the system has none
// (or a test takes it away).
int RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
#if defined(Q_OS_LINUX) && defined(SYS_renameat2)
    if (!Injected(WriteCall::NoReplaceRename))
        return ::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                         RENAME_NOREPLACE) == 0
                   ? 0
                   : errno;
#endif
    return ENOSYS;
}
#endif

// Gives a file of this writer's own (`from`, a name nobody else writes) the name `to` only while no
// file has that name: nothing is ever written over.
Move MoveNoReplace(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray dest = QFile::encodeName(to);
    const int refused = RenameNoReplace(source, dest);
    if (refused == 0)
        return Move::Done;
    if (refused == EEXIST)
        return Move::Taken;
    // A second name, then the first one gone: the link is refused when the name is taken. The first
    // name is removed by name, which only a name of this writer's own allows.
    if (!Injected(WriteCall::HardLink)) {
        if (::link(source.constData(), dest.constData()) == 0) {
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
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(path);
    const QByteArray dest = QFile::encodeName(keep);
    const int refused = RenameNoReplace(source, dest);
    if (refused == 0)
        return Aside::Done;
    if (refused == EEXIST)
        return Aside::Taken;
    if (refused == ENOENT)
        return Aside::NothingThere;
    if (refused != EINVAL && refused != ENOSYS && refused != EOPNOTSUPP)
        return Aside::Failed;
    const int made = ::open(dest.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0)
        return errno == EEXIST ? Aside::Taken : Aside::Failed;
    ::close(made);
    if (::rename(source.constData(), dest.constData()) == 0)
        return Aside::Done;
    const int error = errno;
    ::unlink(dest.constData());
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

// Removes the version a replacement took out of the name, now under `path`, when it is the one the
// caller knows (a rename would have removed it) and no other program has it open: a program that
// opened it before the replacement may write into it still, and its bytes would go into a file of no
// name. On Linux the kernel grants a write lease only to the one descriptor open on a file; while it
// is held, another open waits for its release, so the bytes looked at are those removed. Where there
// is no lease (another file system, another owner), the version stays: it cannot be told apart from
// one another writer holds. What does not read is kept too. True when removed.
bool RemoveIfKnownAndUnused(const QString& path, const std::function<bool(const QByteArray&)>& known)
{
#ifdef Q_OS_LINUX
    if (!known || Injected(WriteCall::Lease))
        return false;
    IgnoreLeaseBreaks();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool removed = false;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        QByteArray bytes;
        struct stat leased {};
        struct stat named {};
        // Still the leased file under that name, and no open begun meanwhile (a break pending turns
        // the lease's type): the name goes while the lease holds every other open back.
        if (ReadWhole(fd, bytes) && known(bytes) && ::fstat(fd, &leased) == 0 &&
            ::stat(native.constData(), &named) == 0 && leased.st_ino == named.st_ino &&
            leased.st_dev == named.st_dev && ::fcntl(fd, F_GETLEASE) == F_WRLCK)
            removed = ::unlink(native.constData()) == 0;
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    ::close(fd);
    return removed;
#else
    Q_UNUSED(path);
    Q_UNUSED(known);
    return false;
#endif
}

// The version a replacement took out of the name, now under `replaced.keepAs`: removed when it is
// the one the caller knows and nobody holds it open, else left there, the file itself.
void SettleReplaced(ReplacedVersion& replaced)
{
    replaced.kept = !RemoveIfKnownAndUnused(replaced.keepAs, replaced.known);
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
            return Fail(QStringLiteral("vidage refusé (") + file_.errorString() + u')');
#ifdef Q_OS_UNIX
        // On disk before the rename: after a power cut the name points at whole content. A write
        // the disk could not take (a full quota, a share gone) is often told here only.
        if (sync && (::fsync(file_.handle()) != 0 || Injected(WriteCall::Sync)))
            return Fail(QStringLiteral("écriture sur le disque refusée (") + SystemError(errno) + u')');
#else
        Q_UNUSED(sync);
#endif
        // A network share tells some write errors at the closing only.
        file_.close();
        if (file_.error() != QFileDevice::NoError || Injected(WriteCall::Close))
            return Fail(QStringLiteral("fermeture refusée (") + file_.errorString() + u')');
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
    bool Fail(const QString& what)
    {
        LogFailure(target_, what);
        return Cancel();
    }

    QString target_;
    QFile file_;
    int lockFd_ = -1;
};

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
    QStringList aside; // every version set aside, in the order found
    // The first is the version replaced, the others those saved under the name meanwhile.
    const auto tell = [&](qsizetype k, bool kept) {
        if (k == 0)
            replaced.kept = kept;
        else if (kept)
            replaced.keptAlso << aside[k];
    };
    for (int round = 0; round < 8; ++round) {
        const QString keep = aside.isEmpty() ? replaced.keepAs : FurtherKeptPath(replaced.keepAs);
        const Aside moved = keep.isEmpty() ? Aside::Failed : SetAside(target, keep);
        if (moved == Aside::Taken || moved == Aside::Failed)
            break;
        if (moved == Aside::Done) {
            aside << keep;
            if (!Reached(WriteStep::SetAside))
                return false;
        }
        const Move put = MoveNoReplace(finished, target);
        if (put == Move::Done) {
            for (qsizetype k = 0; k < aside.size(); ++k)
                tell(k, !RemoveIfKnownAndUnused(aside[k], replaced.known));
            return true;
        }
        if (put == Move::Failed)
            break;
    }
    // Given up: another version stands under the name and cannot be set aside, or the name will not
    // take the new file. Every version set aside stays kept. The new file goes only while a version
    // stands under the name: else it stays finished, for the next start to put in place.
    LogFailure(target, QStringLiteral("la version remplacée ne peut pas être conservée à part"));
    replaced.refused = true;
    for (qsizetype k = 0; k < aside.size(); ++k)
        tell(k, true);
    if (NameTaken(target))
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
            SettleReplaced(replaced);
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

bool WriteThroughTemporary(const QString& path, const std::function<bool(Temporary&)>& fill,
                           const std::function<bool()>& beforeCommit, ReplacedVersion* replaced,
                           bool syncFirst)
{
    const QFileInfo target(path);
    Temporary temp(target.absoluteFilePath());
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
    if (target.exists())
        QFile::setPermissions(temp.Path(), QFile::permissions(path));
    if (!Reached(WriteStep::Synced))
        return false;
    if (beforeCommit && !beforeCommit())
        return temp.Cancel();
    if (!Reached(WriteStep::Checked))
        return false;
    const bool inPlace = replaced ? ReplaceKeeping(temp, target.absoluteFilePath(), *replaced)
                                  : Replace(temp, target.absoluteFilePath());
    if (!inPlace)
        return false;
    if (replaced)
        replaced->placed = true;
    if (!Reached(WriteStep::Renamed))
        return true;
    // The copy given again at every start does not wait for the disk, its folder neither.
    if (syncFirst && !SyncFolder(target.absoluteFilePath()))
        return false;
    if (!Reached(WriteStep::FolderSynced))
        return true;
    RemoveWriteLeftovers(path);
    return true;
}

std::function<bool(Temporary&)> BytesInto(const QString& path, const QByteArray& bytes)
{
    return [path, &bytes](Temporary& temp) {
        if (temp.File().write(bytes) == bytes.size() && !Injected(WriteCall::Write))
            return true;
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

void SetWriteStepHookForTests(std::function<bool(WriteStep)> hook)
{
    StepHook() = std::move(hook);
}

void SetWriteFailureForTests(std::function<bool(WriteCall)> hook)
{
    FailureHook() = std::move(hook);
}
