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
