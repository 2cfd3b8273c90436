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

// The target's name of a temporary name, or an empty text when the name is no temporary's.
QString TargetOfTemporary(const QString& fileName)
{
    const qsizetype at = fileName.size() - kRandomLength - kTemporaryMark.size();
    if (at <= 0 || !fileName.mid(at).startsWith(kTemporaryMark) || !IsRandomPart(fileName.right(kRandomLength)))
        return QString();
    return fileName.left(at);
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

// Gives a file the name `to` only while no file has that name: nothing is ever written over.
Move MoveNoReplace(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    const QByteArray source = QFile::encodeName(from);
    const QByteArray dest = QFile::encodeName(to);
#if defined(Q_OS_LINUX) && defined(SYS_renameat2)
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, dest.constData(), RENAME_NOREPLACE) == 0)
        return Move::Done;
    if (errno == EEXIST)
        return Move::Taken;
#endif
    // A second name, then the first one gone: the link is refused when the name is taken.
    if (::link(source.constData(), dest.constData()) == 0) {
        ::unlink(source.constData());
        return Move::Done;
    }
    if (errno == EEXIST)
        return Move::Taken;
#endif
    // A file system without either: the name is looked at first, the rest of an instant is its risk.
    if (QFileInfo::exists(to))
        return Move::Taken;
    return RenameOver(from, to) ? Move::Done : Move::Failed;
}

// A second name for the file `path` (the same file, not a copy). False where the file system has
// no hard links, or the name is taken.
bool LinkAs(const QString& path, const QString& name)
{
#ifdef Q_OS_UNIX
    return ::link(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()) == 0;
#else
    Q_UNUSED(path);
    Q_UNUSED(name);
    return false;
#endif
}

// The version a replacement took out of the name, now under `replaced.keepAs`: removed when it is
// the one the caller knows (a rename would have removed it), else left there, the file itself.
// What does not read is kept: it cannot be told apart from another writer's version.
void SettleReplaced(ReplacedVersion& replaced)
{
    QFile file(replaced.keepAs);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        const bool read = file.error() == QFileDevice::NoError;
        file.close();
        if (read && replaced.known && replaced.known(bytes) && QFile::remove(replaced.keepAs))
            return;
    }
    replaced.kept = true;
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
    LogFailure(target, QStringLiteral("le dossier n'a pas pu être écrit sur le disque (") + SystemError(error) + u')');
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
            return ::fstat(lockFd_, &own) == 0 && ::stat(QFile::encodeName(file_.fileName()).constData(), &named) == 0 &&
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

// Puts the temporary in the target's place, keeping what stood there unless the caller knows it
// (ReplacedVersion): the new file takes the kept copy's name, then exchanges it with the target's,
// so that the version taken out has that name from the instant it leaves the target's; a crash at
// any point leaves each version whole under a name no start-up removes, or the new one still under
// the temporary's. Without an exchange, the file in place gets the kept name as a second link first.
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
    // No exchange here: the new file goes back to its temporary's name (still this write's), and the
    // file in place gets the kept name too before the new one is renamed over it.
    if (MoveNoReplace(replaced.keepAs, temporary) != Move::Done) {
        LogFailure(target, QStringLiteral("le fichier temporaire ne peut pas prendre son nom"));
        return temp.Cancel();
    }
    temp.MovedTo(temporary);
    bool linked = false;
    if (QFileInfo::exists(target)) {
        linked = LinkAs(target, replaced.keepAs);
        if (!linked) {
            // No second names on this file system: another version is moved aside whole.
            QFile current(target);
            const bool known = current.open(QIODevice::ReadOnly) && replaced.known &&
                               replaced.known(current.readAll()) && current.error() == QFileDevice::NoError;
            current.close();
            if (!known) {
                if (MoveNoReplace(target, replaced.keepAs) != Move::Done) {
                    LogFailure(target, QStringLiteral("la version remplacée ne peut pas être conservée à part"));
                    replaced.refused = true;
                    return temp.Cancel();
                }
                replaced.kept = true;
            }
        }
    }
    const bool renamed = RenameOver(temporary, target);
    if (linked)
        SettleReplaced(replaced);
    if (!renamed) {
        LogFailure(target, QStringLiteral("le fichier temporaire ne peut pas prendre son nom"));
        return temp.Cancel();
    }
    return true;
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
                           const std::function<bool()>& beforeCommit, ReplacedVersion* replaced, bool syncFirst)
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
        // A link of that name counts as taken, whatever it points to.
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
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
    const QStringList candidates = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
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
