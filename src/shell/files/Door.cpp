#include "Door.h"

#include "HelperWire.h"
#include "shell/core/TextCodec.h"

#include <QFile>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileOutcome OutcomeOf(bool done, int error)
{
    if (done)
        return {FileResult::Done, 0};
    switch (error) {
    case ENOENT:
    case ENOTDIR: return {FileResult::Missing, error};
    case EACCES:
    case EPERM:
    case EROFS: return {FileResult::Refused, error};
    case ETIMEDOUT: return {FileResult::Away, error};
    default: break;
    }
    if (HelperWire::SaysShareGone(error))
        return {FileResult::Gone, error};
    return {FileResult::Failed, error};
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

FileOutcome Look(const QString& path, PathFacts& facts)
{
    FilesRequest request;
    request.kind = FilesRequest::Kind::Look;
    request.path = path;
    FilesAnswer answer;
    const FileOutcome outcome = AwayOrHere(
        request, answer, [&path](FilesAnswer& made) { return LookHere(path, made.facts, made.error); });
    facts = outcome.Done() ? answer.facts : PathFacts();
    return outcome;
}

bool Exists(const QString& path)
{
    PathFacts facts;
    return Look(path, facts).Done() && facts.exists;
}

FileOutcome List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix)
{
    FilesRequest request;
    request.kind = FilesRequest::Kind::List;
    request.path = folder;
    request.suffix = suffix;
    FilesAnswer answer;
    const FileOutcome outcome = AwayOrHere(request, answer, [&](FilesAnswer& made) {
        return ListHere(folder, suffix, made.entries, made.error);
    });
    entries = outcome.Done() ? answer.entries : QList<FolderEntry>();
    return outcome;
}

FileOutcome Read(const QString& path, QByteArray& bytes)
{
    FilesRequest request;
    request.kind = FilesRequest::Kind::Read;
    request.path = path;
    FilesAnswer answer;
    const FileOutcome outcome = AwayOrHere(request, answer, [&path](FilesAnswer& made) {
        return ReadWholeFileHere(path, made.bytes, made.error);
    });
    bytes = outcome.Done() ? answer.bytes : QByteArray();
    return outcome;
}

FileOutcome Write(const QString& path, const QByteArray& bytes, const WriteOptions& options)
{
    // The writer decides itself where it writes (a helper for a file that lies away).
    const bool written = options.refetchable
                             ? WriteRefetchableFileAtomically(path, bytes)
                             : WriteFileAtomically(path, bytes, options.beforeCommit, options.replaced);
    if (written)
        return {FileResult::Done, 0};
    const int error = LastWriteError();
    // A local disk's I/O error is the disk's own, not a share gone.
    if (error == EIO)
        return {FileResult::Failed, error};
    if (error == ECHILD || (error == ETIMEDOUT && LastCallHelperDied()))
        return {FileResult::HelperDied, error};
    return OutcomeOf(false, error);
}

namespace {

// A call of `kind` on `path` that answers done or not: in a helper when `path` may reach a share, else
// by `here` in the calling thread.
FileOutcome OnPath(FilesRequest::Kind kind, const QString& path,
                   bool (*here)(const QString& path, int& error))
{
    FilesRequest request;
    request.kind = kind;
    request.path = path;
    FilesAnswer answer;
    return AwayOrHere(request, answer, [&path, here](FilesAnswer& made) { return here(path, made.error); });
}

} // namespace

FileOutcome MakeFolder(const QString& folder)
{
    return OnPath(FilesRequest::Kind::MakeFolder, folder, MakeFolderPathHere);
}

FileOutcome Remove(const QString& path)
{
    return OnPath(FilesRequest::Kind::Remove, path, RemoveHere);
}

FileOutcome Rename(const QString& from, const QString& to)
{
    FilesRequest request;
    request.kind = FilesRequest::Kind::Rename;
    request.path = from;
    request.to = to;
    FilesAnswer answer;
    const FileOutcome outcome = AwayOrHere(
        request, answer, [&from, &to](FilesAnswer& made) { return RenameHere(from, to, made.error); });
    if (outcome.error != EXDEV)
        return outcome;
    // Another disk: a file is written there whole, and leaves only once it is.
    PathFacts facts;
    if (!Look(from, facts).Done() || facts.link || facts.kind != EntryKind::File)
        return outcome;
    QByteArray bytes;
    if (const FileOutcome read = Read(from, bytes); !read.Done())
        return read;
    if (const FileOutcome written = Write(to, bytes); !written.Done())
        return written;
    return Remove(from);
}

FileOutcome RemoveTree(const QString& path)
{
    return OnPath(FilesRequest::Kind::RemoveTree, path, RemoveTreeHere);
}

FileOutcome MakeWritable(const QString& path)
{
    return OnPath(FilesRequest::Kind::MakeWritable, path, MakeWritableHere);
}

} // namespace Files
