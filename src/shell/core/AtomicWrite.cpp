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
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kSuffixLength = 6;
static_assert(kWriteTemporarySuffixBytes == 1 + kSuffixLength);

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

enum class Shape { Lower, Upper, Capitalised, Mixed };

// The six letters a temporary name ends with, or nullopt when the suffix is not six ASCII letters.
std::optional<Shape> SuffixShape(const QString& suffix)
{
    if (suffix.size() != kSuffixLength)
        return std::nullopt;
    int upper = 0;
    for (const QChar c : suffix) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            ++upper;
        else if (!(c.unicode() >= 'a' && c.unicode() <= 'z'))
            return std::nullopt;
    }
    if (upper == 0)
        return Shape::Lower;
    if (upper == kSuffixLength)
        return Shape::Upper;
    if (upper == 1 && suffix[0].isUpper())
        return Shape::Capitalised;
    return Shape::Mixed;
}

QString RandomSuffix()
{
    // Mixed case always, so that the name can never be taken for a word a keeper gave a copy.
    for (;;) {
        QString s;
        for (int k = 0; k < kSuffixLength; ++k) {
            const quint32 v = QRandomGenerator::global()->bounded(52u);
            s += QChar(v < 26 ? u'A' + char16_t(v) : u'a' + char16_t(v - 26));
        }
        if (SuffixShape(s) == Shape::Mixed)
            return s;
    }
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
            file_.setFileName(target_ + u'.' + RandomSuffix());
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

bool WriteThroughTemporary(const QString& path, const std::function<bool(Temporary&)>& fill,
                           const std::function<bool()>& beforeCommit, bool syncFirst)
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
    if (!RenameOver(temp.Path(), target.absoluteFilePath())) {
        LogFailure(path, QStringLiteral("le fichier temporaire ne peut pas prendre son nom"));
        return temp.Cancel();
    }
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
    if (targetName.isEmpty() || fileName.size() != targetName.size() + 1 + kSuffixLength ||
        !fileName.startsWith(targetName) || fileName[targetName.size()] != u'.')
        return false;
    return SuffixShape(fileName.right(kSuffixLength)) == Shape::Mixed;
}

QStringList RemoveWriteLeftovers(const QString& path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    QStringList removed;
    const QDir folder = target.absoluteDir();
    const QStringList candidates =
        folder.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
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
        if (file.size() <= kSuffixLength + 1 || file[file.size() - kSuffixLength - 1] != u'.')
            continue;
        const QString target = file.left(file.size() - kSuffixLength - 1);
        if (!IsWriteLeftoverName(file, target))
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
                         const std::function<bool()>& beforeCommit)
{
    return WriteThroughTemporary(path, BytesInto(path, bytes), beforeCommit, true);
}

bool WriteRefetchableFileAtomically(const QString& path, const QByteArray& bytes)
{
    return WriteThroughTemporary(path, BytesInto(path, bytes), {}, false);
}

bool WriteFileAtomicallyThrough(const QString& path, const std::function<bool(const QString&)>& fill)
{
    // The content is written by name, through a descriptor of the filler's own; the temporary's own
    // descriptor stays open, so that its flush to the disk still takes in what the filler wrote.
    return WriteThroughTemporary(
        path, [&fill](Temporary& temp) { return fill(temp.Path()); }, {}, true);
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
