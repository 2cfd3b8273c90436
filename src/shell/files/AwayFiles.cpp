#include "AwayFiles.h"

#include "AtomicWriteInternals.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <string_view>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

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