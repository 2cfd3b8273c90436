#include "HereCalls.h"

#include "AtomicWriteInternals.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int NotRegularError(mode_t mode)
{
    return S_ISDIR(mode)    ? EISDIR
           : S_ISFIFO(mode) ? kNotRegularPipe
           : S_ISSOCK(mode) ? kNotRegularSocket
                            : kNotRegularDevice;
}
} // namespace

int OpenRegularHere(const QString& path, int& error)
{
    errno = 0;
    const QByteArray native = QFile::encodeName(path);
    // Looked at before it is opened: the open alone of a device does something (a serial line's
    // controller sees its line toggle, a tape rewinds), and a pipe's writer is let go.
    struct stat seen {};
    if (::stat(native.constData(), &seen) != 0) {
        error = errno;
        return -1;
    }
    if (!S_ISREG(seen.st_mode)) {
        error = NotRegularError(seen.st_mode);
        return -1;
    }
    // What stands there may change between the look and the open: the open still waits for nothing
    // and makes no terminal the program's own, and what was opened is looked at again.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        // A socket, or a device with nothing behind it, is not opened at all: told by its kind.
        struct stat info {};
        if (error == ENXIO && ::stat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode))
            error = NotRegularError(info.st_mode);
        return -1;
    }
    struct stat info {};
    error = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : NotRegularError(info.st_mode);
    // A regular file reads as any other: a share's file may make a read wait, as it should.
    if (error == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadAtMost(int fd, QByteArray& bytes, qint64 mostBytes, int& error, const std::function<bool()>& goOn)
{
    bytes.clear();
    // A file that tells its size is read to that size, as it always was: what it gains meanwhile is
    // for the next read. One that tells none (those of /proc) is read to its end. Either way, never
    // past the bound.
    struct stat info {};
    const qint64 announced = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? qint64(info.st_size) : 0;
    char piece[65536];
    for (;;) {
        if (announced > 0 && bytes.size() >= announced) {
            error = 0;
            return true;
        }
        if (goOn && !goOn()) {
            bytes.clear();
            error = ECANCELED;
            return false;
        }
        // One byte more than the bound tells a file larger than it, whatever size it announced.
        qint64 wanted = std::min<qint64>(qint64(sizeof piece), mostBytes + 1 - bytes.size());
        if (announced > 0)
            wanted = std::min(wanted, announced - bytes.size());
        const ssize_t got = ::read(fd, piece, size_t(wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            bytes.clear();
            return false;
        }
        if (got == 0) {
            error = 0;
            return true;
        }
        bytes.append(piece, got);
        if (bytes.size() > mostBytes) {
            bytes.clear();
            bytes.squeeze();
            error = EFBIG;
            return false;
        }
    }
}

bool ReadWholeFileHere(const QString& path, QByteArray& bytes, int& error, qint64 mostBytes,
                       const std::function<bool()>& goOn)
{
    bytes.clear();
    const int fd = OpenRegularHere(path, error);
    if (fd < 0) {
        // A folder tells no error, as it always did.
        if (error == EISDIR)
            error = 0;
        return false;
    }
    const bool read = ReadAtMost(fd, bytes, std::max<qint64>(mostBytes, 0), error, goOn);
    ::close(fd);
    return read;
}

bool FolderHoldsFilesHere(const QString& folder, int& error)
{
    // Read as the system names them: a file from a share mounted with another code page has a name
    // that is no UTF-8, and it is the keeper's all the same. Hidden files (the ".gitkeep" the program
    // folder's copy brings) and the leftovers of the program's own writes are no file the keeper saved.
    errno = 0;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        error = errno;
        return false;
    }
    bool holds = false;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.empty() || name.front() == '.' || !WriteInternals::TargetOfTemporary(QFile::decodeName(entry->d_name)).isEmpty())
            continue;
        if (entry->d_type == DT_DIR)
            continue;
        // A link, or a file system that does not tell the kind: what it leads to counts, a folder not.
        struct stat st {};
        if (entry->d_type != DT_REG && fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            continue;
        holds = true;
        break;
    }
    error = holds ? 0 : errno;
    closedir(dir);
    return holds;
}

namespace {

bool StandsAsFolder(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// As QDir::mkpath makes it (the folder first, those above it only when one is missing), with the
// system's own error of the call that failed: mkpath's last look overwrites it.
bool MakePath(const QByteArray& path, int& error)
{
    if (::mkdir(path.constData(), 0777) == 0)
        return true;
    error = errno;
    if (error == EEXIST)
        return StandsAsFolder(path) || (error = ENOTDIR, false);
    const qsizetype slash = path.lastIndexOf('/');
    if (error != ENOENT || slash <= 0)
        return false;
    if (!MakePath(path.left(slash), error))
        return false;
    if (::mkdir(path.constData(), 0777) == 0)
        return true;
    error = errno;
    return error == EEXIST && StandsAsFolder(path);
}

} // namespace

bool MakeFolderPathHere(const QString& folder, int& error)
{
    error = 0;
    const bool made = !folder.isEmpty() && MakePath(QFile::encodeName(QDir::cleanPath(folder)), error);
    if (made)
        error = 0;
    return made;
}

namespace Files {

namespace {

EntryKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISLNK(mode))
        return EntryKind::Link;
    return EntryKind::Other;
}

qint64 Milliseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

bool EndsWithSuffix(const QString& name, const QString& suffix)
{
    return suffix.isEmpty() || name.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

bool LookHere(const QString& path, PathFacts& facts, int& error)
{
    facts = PathFacts();
    const QByteArray native = QFile::encodeName(path);
    struct stat own {};
    errno = 0;
    if (::lstat(native.constData(), &own) != 0) {
        error = errno;
        return false;
    }
    facts.link = S_ISLNK(own.st_mode);
    struct stat there = own;
    if (facts.link && ::stat(native.constData(), &there) != 0) {
        error = errno;
        if (error != ENOENT && error != ENOTDIR)
            return false;
        // A link that leads nowhere: the link stands, nothing where it leads.
        error = 0;
        return true;
    }
    facts.exists = true;
    facts.kind = KindOfMode(there.st_mode);
    facts.size = qint64(there.st_size);
    facts.modifiedMs = Milliseconds(there.st_mtim);
    facts.ownerWrites = (there.st_mode & S_IWUSR) != 0;
    error = 0;
    return true;
}

bool ListHere(const QString& folder, const QString& suffix, QList<FolderEntry>& entries, int& error)
{
    entries.clear();
    errno = 0;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        error = errno;
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry found;
        found.name = QFile::decodeName(entry->d_name);
        if (!EndsWithSuffix(found.name, suffix))
            continue;
        switch (entry->d_type) {
        case DT_REG: found.kind = EntryKind::File; break;
        case DT_DIR: found.kind = EntryKind::Folder; break;
        case DT_LNK: found.kind = EntryKind::Link; break;
        case DT_UNKNOWN: {
            // The file system does not tell: the name itself is looked at, never where a link leads.
            struct stat info {};
            found.kind = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                             ? KindOfMode(info.st_mode)
                             : EntryKind::Other;
            break;
        }
        default: found.kind = EntryKind::Other; break;
        }
        entries << found;
        errno = 0;
    }
    error = errno;
    ::closedir(dir);
    return error == 0;
}

bool RemoveHere(const QString& path, int& error)
{
    errno = 0;
    const bool removed = ::unlink(QFile::encodeName(path).constData()) == 0;
    error = removed ? 0 : errno;
    return removed;
}

bool RenameHere(const QString& from, const QString& to, int& error)
{
    errno = 0;
    const bool renamed =
        ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    error = renamed ? 0 : errno;
    return renamed;
}

namespace {

// Empties the folder open as `folder` (the descriptor is taken), never following a link: a link
// inside is removed itself.
bool EmptyFolder(int folder, int& error)
{
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        error = errno;
        ::close(folder);
        return false;
    }
    // The names first: a folder is not read while it changes.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    error = errno;
    bool emptied = error == 0;
    const int at = ::dirfd(dir);
    for (const std::string& name : names) {
        if (!emptied)
            break;
        struct stat st {};
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            error = errno;
            emptied = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            const int inner = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) {
                error = errno;
                emptied = false;
            } else if (EmptyFolder(inner, error) && ::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0) {
                error = errno;
                emptied = false;
            } else if (error != 0) {
                emptied = false;
            }
        } else if (::unlinkat(at, name.c_str(), 0) != 0 && errno != ENOENT) {
            error = errno;
            emptied = false;
        }
    }
    ::closedir(dir);
    return emptied;
}

} // namespace

bool RemoveTreeHere(const QString& path, int& error)
{
    error = 0;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        error = errno == ENOENT ? 0 : errno;
        return error == 0;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(name.constData()) == 0 || errno == ENOENT)
            return true;
        error = errno;
        return false;
    }
    const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        error = errno;
        return false;
    }
    if (!EmptyFolder(folder, error))
        return false;
    if (::rmdir(name.constData()) == 0 || errno == ENOENT)
        return true;
    error = errno;
    return false;
}

bool MakeWritableHere(const QString& path, int& error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    errno = 0;
    const bool made = ::stat(name.constData(), &st) == 0 &&
                      ::chmod(name.constData(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0;
    error = made ? 0 : errno;
    return made;
}

} // namespace Files
