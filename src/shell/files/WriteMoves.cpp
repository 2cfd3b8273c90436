#include "AtomicWrite.h"
#include "AtomicWriteInternals.h"
#include "HereCalls.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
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

namespace WriteInternals {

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
    // Never destroyed, as every object the work aside reaches: a thread may still be settling as the
    // program ends.
    static const auto* stamp = new QRegularExpression(QStringLiteral(" [0-9]{8}-[0-9]{6}(-[0-9]+)?$"));
    const QFileInfo info(keepAs);
    QString base = info.completeBaseName();
    base.remove(*stamp);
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
    int error = 0;
    return ReadAtMost(fd, bytes, kMostReadBytes, error);
}
#endif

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

QByteArray ReadAll(const QString& path)
{
    // As the door reads a keeper's file: only a regular one, no further than the reads' bound.
    QByteArray bytes;
    int error = 0;
    ReadWholeFileHere(path, bytes, error);
    return bytes;
}

bool HoldsNothingMore(const QByteArray& copy, const QByteArray& target)
{
    const QList<QByteArray> lines = SplitLines(target);
    const QSet<QByteArray> held(lines.cbegin(), lines.cend());
    for (const QByteArray& line : SplitLines(copy))
        if (!held.contains(line))
            return false;
    return true;
}

// The text a symbolic link holds, as written in it (empty when `path` is none).
QString LinkText(const QString& path)
{
#ifdef Q_OS_UNIX
    char text[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return length > 0 && size_t(length) < sizeof text ? QFile::decodeName(QByteArray(text, length))
                                                      : QString();
#else
    return QFile::symLinkTarget(path);
#endif
}

QString RealFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    char* real = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    if (!real)
        return {};
    const QByteArray bytes(real);
    std::free(real);
    const QString resolved = QFile::decodeName(bytes);
    // A name the system holds in another code page (a Windows share mounted with one, "Caf\xe9") has
    // no text that names it again: the folder is named as given, which the system resolves alike.
    if (QFile::encodeName(resolved) != bytes)
        return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return resolved;
#else
    return QFileInfo(folder).canonicalFilePath();
#endif
}

// The file a save of `path` replaces: `path` itself, or the file its link names (a link to a link
// followed to its end), as the system finds it: a link's text is read from the folder the link
// really stands in, that folder's own links followed, never from the text of the path that led to
// it (with "Log Book 1" a link to "nas/bac1", "../commun/Data.par" in it is "nas/commun/Data.par").
// The folder is given as the system resolves it, so that every save of one file names it alike. A
// folder that does not resolve (missing) is left as written: the write then fails there, and says so.
// The link stays a link: the file it names is replaced in its own folder.
QString LinkedFile(const QString& path)
{
    QString file = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
    for (int hop = 0; hop < 40; ++hop) {
        const qsizetype slash = file.lastIndexOf(u'/');
        const QString folder = RealFolder(slash <= 0 ? QStringLiteral("/") : file.left(slash));
        if (folder.isEmpty())
            return file;
        file = (folder == QStringLiteral("/") ? QString() : folder) + file.mid(slash);
        if (!QFileInfo(file).isSymLink())
            return file;
        const QString text = LinkText(file);
        if (text.isEmpty())
            return file;
        file = QDir::isAbsolutePath(text) ? text : folder + u'/' + text;
    }
    return file;
}

} // namespace WriteInternals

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
    // Never destroyed: the start's settling asks it on threads that may outlive the program's end.
    static const auto* shape =
        new QRegularExpression(QStringLiteral("^.+ [0-9]{8}-[0-9]{6}(-[0-9]+)?(\\.[^.]+)?$"));
    return shape->match(fileName).hasMatch();
}
