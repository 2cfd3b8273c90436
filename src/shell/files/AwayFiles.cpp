#include "AwayFiles.h"

#include "AtomicWriteInternals.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <string_view>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

bool ReadWholeFileHere(const QString& path, QByteArray& bytes, int& error)
{
    QFile file(path);
    errno = 0; // a folder refused by the open sets none
    if (!file.open(QIODevice::ReadOnly)) {
        error = errno;
        return false;
    }
    bytes = file.readAll();
    const bool read = file.error() == QFileDevice::NoError;
    error = read ? 0 : errno;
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

namespace {

// A request of one message whose answer is a flag and bytes, as the readings above make it.
bool Reading(FilesRequest::Kind kind, const QString& path, QByteArray* bytes, bool* away, bool* missing,
             const std::function<bool(const QString& path, QByteArray& bytes, int& error)>& here)
{
    FilesRequest request;
    request.kind = kind;
    request.path = path;
    FilesAnswer answer;
    const FileOutcome outcome =
        AwayOrHere(request, answer, [&](FilesAnswer& made) { return here(path, made.bytes, made.error); });
    if (bytes && answer.done)
        *bytes = answer.bytes;
    if (away)
        *away = outcome.Away();
    if (missing)
        *missing = outcome.result == FileResult::Missing;
    return outcome.Done();
}

} // namespace

bool ReadWholeFile(const QString& path, QByteArray& bytes, bool* away, bool* missing)
{
    return Reading(FilesRequest::Kind::Read, path, &bytes, away, missing, ReadWholeFileHere);
}

bool FolderHoldsFiles(const QString& folder, bool* away)
{
    return Reading(
        FilesRequest::Kind::HoldsFiles, folder, nullptr, away, nullptr,
        [](const QString& path, QByteArray&, int& error) { return FolderHoldsFilesHere(path, error); });
}

bool MakeFolderPath(const QString& folder, bool* away)
{
    return Reading(
        FilesRequest::Kind::MakeFolder, folder, nullptr, away, nullptr,
        [](const QString& path, QByteArray&, int& error) { return MakeFolderPathHere(path, error); });
}