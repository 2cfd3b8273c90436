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
#include <optional>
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

// Swaps the names of two files in one step: each is, at every moment, one of the two files whole,
// and nothing saved under either name meanwhile is written over. False where the file system has no
// such call (an old kernel, a share, a file system that refuses the flag) or where either file is
// missing: the caller then renames.
bool Exchange(const QString& a, const QString& b)
{
    if (Injected(WriteCall::Exchange))
        return false;
#if defined(Q_OS_LINUX) && defined(SYS_renameat2)
    const QByteArray from = QFile::encodeName(a);
    const QByteArray to = QFile::encodeName(b);
    return ::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0;
#else
    Q_UNUSED(a);
    Q_UNUSED(b);
    return false;
#endif
}

// What the exchange took out of the file's name, now under the temporary's: its bytes. It is locked
// while it is read, so that a clean-up meanwhile takes it for a live write's and leaves it.
std::optional<QByteArray> ReadSwappedOut(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
#ifdef Q_OS_UNIX
    ::flock(file.handle(), LOCK_EX | LOCK_NB);
#endif
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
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

    // Removes the temporary of a write that failed; always false.
    bool Cancel()
    {
        file_.close();
        QFile::remove(file_.fileName());
        return false;
    }

private:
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

// Puts the temporary in the target's place. With `replaced`, by exchange where the file system
// can: `replaced` then sees the file that stood there, and when it cannot keep what it was shown,
// that file goes back. Else by rename, as an exchange that finds no old file does too.
bool Replace(Temporary& temp, const QString& target, const std::function<bool(const QByteArray&)>& replaced)
{
    if (replaced && Exchange(temp.Path(), target)) {
        const std::optional<QByteArray> old = ReadSwappedOut(temp.Path());
        if (!old || !replaced(*old)) {
            LogFailure(target, QStringLiteral("la version remplacée n'a pas pu être conservée"));
            // That version goes back under its name; the new file is no loss, its caller keeps it.
            if (Exchange(temp.Path(), target) || RenameOver(temp.Path(), target))
                return temp.Cancel();
            return false; // left under the temporary's name rather than removed
        }
        QFile::remove(temp.Path());
        return true;
    }
    if (!RenameOver(temp.Path(), target)) {
        LogFailure(target, QStringLiteral("le fichier temporaire ne peut pas prendre son nom"));
        return temp.Cancel();
    }
    return true;
}

bool WriteThroughTemporary(const QString& path, const std::function<bool(Temporary&)>& fill,
                           const std::function<bool()>& beforeCommit,
                           const std::function<bool(const QByteArray&)>& replaced, bool syncFirst)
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
    if (!Replace(temp, target.absoluteFilePath(), replaced))
        return false;
    if (!Reached(WriteStep::Renamed))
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
                         const std::function<bool()>& beforeCommit,
                         const std::function<bool(const QByteArray&)>& replaced)
{
    return WriteThroughTemporary(path, BytesInto(path, bytes), beforeCommit, replaced, true);
}

bool WriteRefetchableFileAtomically(const QString& path, const QByteArray& bytes)
{
    return WriteThroughTemporary(path, BytesInto(path, bytes), {}, {}, false);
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
