#include "Door.h"

#include "AtomicWriteInternals.h"
#include "HelperCalls.h"
#include "HelperWire.h"
#include "HereCalls.h"
#include "MountTable.h"
#include "shell/core/TextCodec.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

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

// The end of a write as its writer told it (LastWriteError).
FileOutcome WriteOutcome(bool written)
{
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

// `answer` made by `here` in the calling thread: its outcome, the answer's fields kept only when done.
FileOutcome MadeHere(FilesAnswer& answer, const std::function<bool(FilesAnswer&)>& here)
{
    answer = FilesAnswer();
    answer.done = here(answer);
    if (answer.done)
        answer.error = 0;
    return OutcomeOf(answer.done, answer.error);
}

// The facts of a path told from the local disk alone, whichever door is asked.
class PathFactsDoor : public Door {
public:
    QString LinkLeadsTo(const QString& path) override { return ::LinkLeadsTo(path); }
    LinkEnd LinkLeadsNowhere(const QString& path) override { return ::LinkLeadsNowhere(path); }
    bool LiesAway(const QString& path) override { return ::LiesAway(path); }
    bool StandsAsLink(const QString& path) override
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
    }
};

// Each call made by `made` with the request and answer of the helper's wire: HelperHere makes them in
// the calling thread, HelperAway hands them to a files helper. Both make the one request the helper
// itself makes (FilesHelper.cpp), so that a call ends alike wherever it runs.
class WireDoor : public PathFactsDoor {
public:
    FileOutcome Look(const QString& path, PathFacts& facts) override
    {
        FilesRequest request;
        request.kind = FilesRequest::Kind::Look;
        request.path = path;
        FilesAnswer answer;
        const FileOutcome outcome = Made(
            request, answer, [&path](FilesAnswer& made) { return LookHere(path, made.facts, made.error); });
        facts = outcome.Done() ? answer.facts : PathFacts();
        return outcome;
    }

    FileOutcome List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix) override
    {
        FilesRequest request;
        request.kind = FilesRequest::Kind::List;
        request.path = folder;
        request.suffix = suffix;
        FilesAnswer answer;
        const FileOutcome outcome = Made(request, answer, [&](FilesAnswer& made) {
            return ListHere(folder, suffix, made.entries, made.error);
        });
        entries = outcome.Done() ? answer.entries : QList<FolderEntry>();
        return outcome;
    }

    FileOutcome Read(const QString& path, QByteArray& bytes, int milliseconds, qint64 mostBytes) override
    {
        FilesRequest request;
        request.kind = FilesRequest::Kind::Read;
        request.path = path;
        request.mostBytes = std::max<qint64>(mostBytes, 0);
        FilesAnswer answer;
        const FileOutcome outcome = Made(
            request, answer,
            [&path, &request](FilesAnswer& made) {
                return ReadWholeFileHere(path, made.bytes, made.error, request.mostBytes);
            },
            milliseconds);
        bytes = outcome.Done() ? answer.bytes : QByteArray();
        return outcome;
    }

    FileOutcome MakeFolder(const QString& folder) override
    {
        return OnPath(FilesRequest::Kind::MakeFolder, folder, MakeFolderPathHere);
    }
    FileOutcome Remove(const QString& path) override
    {
        return OnPath(FilesRequest::Kind::Remove, path, RemoveHere);
    }

    FileOutcome Rename(const QString& from, const QString& to) override
    {
        FilesRequest request;
        request.kind = FilesRequest::Kind::Rename;
        request.path = from;
        request.to = to;
        FilesAnswer answer;
        return Made(request, answer,
                    [&from, &to](FilesAnswer& made) { return RenameHere(from, to, made.error); });
    }

    FileOutcome RemoveTree(const QString& path) override
    {
        return OnPath(FilesRequest::Kind::RemoveTree, path, RemoveTreeHere);
    }
    FileOutcome MakeWritable(const QString& path) override
    {
        return OnPath(FilesRequest::Kind::MakeWritable, path, MakeWritableHere);
    }

    FileOutcome HoldsFiles(const QString& folder, bool& holds) override
    {
        FilesRequest request;
        request.kind = FilesRequest::Kind::HoldsFiles;
        request.path = folder;
        FilesAnswer answer;
        const FileOutcome outcome = Made(request, answer, [&folder](FilesAnswer& made) {
            return FolderHoldsFilesHere(folder, made.error);
        });
        // A folder that holds none answers "not done", with no error.
        holds = outcome.Done();
        if (outcome.result == FileResult::Failed && outcome.error == 0)
            return {FileResult::Done, 0};
        return outcome;
    }

protected:
    // `here`'s work, or the helper's within `milliseconds`.
    virtual FileOutcome Made(const FilesRequest& request, FilesAnswer& answer,
                             const std::function<bool(FilesAnswer&)>& here,
                             int milliseconds = kFolderAnswerMs) = 0;

private:
    // A call of `kind` on `path` that answers done or not.
    FileOutcome OnPath(FilesRequest::Kind kind, const QString& path,
                       bool (*here)(const QString& path, int& error))
    {
        FilesRequest request;
        request.kind = kind;
        request.path = path;
        FilesAnswer answer;
        return Made(request, answer, [&path, here](FilesAnswer& made) { return here(path, made.error); });
    }
};

class Here final : public WireDoor {
public:
    FileOutcome Write(const QString& path, const QByteArray& bytes, const WriteOptions& options) override
    {
        return WriteOutcome(options.refetchable ? WriteInternals::WriteHere(path, bytes, {}, nullptr, true)
                                                : WriteInternals::WriteHere(path, bytes, options.beforeCommit,
                                                                            options.replaced, false));
    }

protected:
    FileOutcome Made(const FilesRequest&, FilesAnswer& answer, const std::function<bool(FilesAnswer&)>& here,
                     int) override
    {
        return MadeHere(answer, here);
    }
};

class Helper final : public WireDoor {
public:
    FileOutcome Write(const QString& path, const QByteArray& bytes, const WriteOptions& options) override
    {
        bool handled = false;
        const bool written =
            options.refetchable
                ? WriteInternals::WriteAway(path, bytes, {}, nullptr, true, handled)
                : WriteInternals::WriteAway(path, bytes, options.beforeCommit, options.replaced, false,
                                            handled, options.notesLanded);
        if (!handled)
            return HereDoor().Write(path, bytes, options);
        return WriteOutcome(written);
    }

protected:
    FileOutcome Made(const FilesRequest& request, FilesAnswer& answer,
                     const std::function<bool(FilesAnswer&)>& here, int milliseconds) override
    {
        switch (AskFilesHelper(request, answer, milliseconds)) {
        case HelperOutcome::Answered: return OutcomeOf(answer.done, answer.error);
        case HelperOutcome::NotAnswering:
            if (LastCallHelperDied())
                return {FileResult::HelperDied, 0};
            return LastCallFoundShareGone() ? FileOutcome{FileResult::Gone, 0}
                                            : FileOutcome{FileResult::Away, ETIMEDOUT};
        case HelperOutcome::NoHelper: break;
        }
        return MadeHere(answer, here);
    }
};

class Routing final : public PathFactsDoor {
public:
    FileOutcome Look(const QString& path, PathFacts& facts) override { return For(path).Look(path, facts); }
    FileOutcome List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix) override
    {
        return For(folder).List(folder, entries, suffix);
    }
    FileOutcome Read(const QString& path, QByteArray& bytes, int milliseconds, qint64 mostBytes) override
    {
        return For(path).Read(path, bytes, milliseconds, mostBytes);
    }
    FileOutcome Write(const QString& path, const QByteArray& bytes, const WriteOptions& options) override
    {
        return For(path).Write(path, bytes, options);
    }
    FileOutcome MakeFolder(const QString& folder) override { return For(folder).MakeFolder(folder); }
    FileOutcome Remove(const QString& path) override { return For(path).Remove(path); }
    FileOutcome Rename(const QString& from, const QString& to) override
    {
        // A rename runs in a helper when either of its names may reach a share.
        Door& door = ::LiesAway(from) || ::LiesAway(to) ? HelperDoor() : HereDoor();
        const FileOutcome outcome = door.Rename(from, to);
        if (outcome.error != EXDEV)
            return outcome;
        // Another disk: a file is written there whole, and leaves only once it is.
        PathFacts facts;
        if (!Files::Look(from, facts).Done() || facts.link || facts.kind != EntryKind::File)
            return outcome;
        QByteArray bytes;
        if (const FileOutcome read = Files::Read(from, bytes); !read.Done())
            return read;
        if (const FileOutcome written = Files::Write(to, bytes); !written.Done())
            return written;
        return Files::Remove(from);
    }
    FileOutcome RemoveTree(const QString& path) override { return For(path).RemoveTree(path); }
    FileOutcome MakeWritable(const QString& path) override { return For(path).MakeWritable(path); }
    FileOutcome HoldsFiles(const QString& folder, bool& holds) override
    {
        return For(folder).HoldsFiles(folder, holds);
    }

private:
    // A path that may reach a share is worked on by a helper; any other here.
    static Door& For(const QString& path) { return ::LiesAway(path) ? HelperDoor() : HereDoor(); }
};

std::atomic<Door*> g_inForce{nullptr};

// The calls under way through each door put in force, so that a door taken out of force can wait for
// them: work the program gave up on (a photograph's load on its own thread) may still be inside it.
// The program's own door is never counted: it lives as long as the program. Never destroyed, since a
// thread given up on may still call at the program's end.
struct CallsUnderWay {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<Door*, int> count;
};

CallsUnderWay& Calls()
{
    static auto* calls = new CallsUnderWay;
    return *calls;
}

// One call through the door in force, counted for as long as it lasts.
class Entered {
public:
    Entered()
    {
        if (!g_inForce.load())
            return;
        CallsUnderWay& calls = Calls();
        const std::lock_guard lock(calls.mutex);
        door_ = g_inForce.load();
        if (door_)
            ++calls.count[door_];
    }
    ~Entered()
    {
        if (!door_)
            return;
        CallsUnderWay& calls = Calls();
        const std::lock_guard lock(calls.mutex);
        if (--calls.count[door_] == 0) {
            calls.count.erase(door_);
            calls.ended.notify_all();
        }
    }
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;
    Door* operator->() const;

private:
    Door* door_ = nullptr;
};

} // namespace

Door& HereDoor()
{
    static Here door;
    return door;
}

Door& HelperDoor()
{
    static Helper door;
    return door;
}

Door& RoutingDoor()
{
    static Routing door;
    return door;
}

Door& InForce()
{
    Door* door = g_inForce.load();
    return door ? *door : RoutingDoor();
}

Door* PutInForce(Door* door)
{
    CallsUnderWay& calls = Calls();
    const std::lock_guard lock(calls.mutex);
    Door* before = g_inForce.exchange(door == &RoutingDoor() ? nullptr : door);
    return before ? before : &RoutingDoor();
}

bool TakeOutOfForce(Door* door, Door* back, std::chrono::milliseconds bound)
{
    PutInForce(back);
    CallsUnderWay& calls = Calls();
    std::unique_lock lock(calls.mutex);
    return calls.ended.wait_for(lock, bound, [&] { return calls.count.count(door) == 0; });
}

namespace {

Door* Entered::operator->() const
{
    return door_ ? door_ : &RoutingDoor();
}

} // namespace

FileOutcome Look(const QString& path, PathFacts& facts)
{
    return Entered()->Look(path, facts);
}

bool Exists(const QString& path)
{
    PathFacts facts;
    return Look(path, facts).Done() && facts.exists;
}

FileOutcome List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix)
{
    return Entered()->List(folder, entries, suffix);
}

FileOutcome Read(const QString& path, QByteArray& bytes, int milliseconds, qint64 mostBytes)
{
    return Entered()->Read(path, bytes, milliseconds, mostBytes);
}

namespace {

// A regular file read no further than its bound: past it, it reads as ended, and tells whether
// anything stood there (a file grown while it was read, or one whose size said nothing).
class BoundedFile final : public QFile {
public:
    explicit BoundedFile(qint64 mostBytes) : mostBytes_(mostBytes) {}
    bool Overran() const { return overran_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 at = ::lseek(handle(), 0, SEEK_CUR);
        if (at < 0)
            return -1;
        const qint64 allowed = std::max<qint64>(mostBytes_ - at, 0);
        if (maxSize > allowed) {
            // Asked for more than the bound lets through: whether there is more is all it learns.
            char beyond = 0;
            ssize_t got = -1;
            do
                got = ::pread(handle(), &beyond, 1, std::max(at, mostBytes_));
            while (got < 0 && errno == EINTR);
            overran_ = overran_ || got > 0;
        }
        return allowed > 0 ? QFile::readData(data, std::min(maxSize, allowed)) : 0;
    }

private:
    qint64 mostBytes_;
    bool overran_ = false;
};

} // namespace

FileOutcome ReadThrough(const QString& path, const std::function<void(QIODevice& file)>& read,
                        int milliseconds, qint64 mostBytes)
{
    if (mostBytes < 0)
        mostBytes = kMostReadBytes;
    if (!Files::LiesAway(path)) {
        int error = 0;
        const int fd = OpenRegularHere(path, error);
        if (fd < 0)
            return OutcomeOf(false, error);
        BoundedFile file(mostBytes);
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return {FileResult::Failed, EIO};
        }
        read(file);
        if (file.Overran())
            return {FileResult::Failed, EFBIG};
        return {FileResult::Done, 0};
    }
    PathFacts facts;
    FileOutcome outcome = Look(path, facts);
    if (outcome.Done() && !facts.exists)
        return {FileResult::Missing, ENOENT};
    if (outcome.Done() && facts.kind == EntryKind::Folder)
        return {FileResult::Failed, EISDIR};
    if (outcome.Done() && facts.size > mostBytes)
        return {FileResult::Failed, EFBIG};
    QByteArray bytes;
    if (outcome.Done())
        outcome = Read(path, bytes, milliseconds, mostBytes);
    if (!outcome.Done())
        return outcome;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    read(device);
    return outcome;
}

FileOutcome Write(const QString& path, const QByteArray& bytes, const WriteOptions& options)
{
    const FileOutcome outcome = Entered()->Write(path, bytes, options);
    // Whichever door wrote, the writer's older questions (LastWriteError) tell this write's end.
    WriteInternals::NoteLastWrite(outcome);
    return outcome;
}

FileOutcome MakeFolder(const QString& folder)
{
    return Entered()->MakeFolder(folder);
}

FileOutcome Remove(const QString& path)
{
    return Entered()->Remove(path);
}

FileOutcome Rename(const QString& from, const QString& to)
{
    return Entered()->Rename(from, to);
}

FileOutcome RemoveTree(const QString& path)
{
    return Entered()->RemoveTree(path);
}

FileOutcome MakeWritable(const QString& path)
{
    return Entered()->MakeWritable(path);
}

FileOutcome HoldsFiles(const QString& folder, bool& holds)
{
    return Entered()->HoldsFiles(folder, holds);
}

QString LinkLeadsTo(const QString& path)
{
    return Entered()->LinkLeadsTo(path);
}

LinkEnd LinkLeadsNowhere(const QString& path)
{
    return Entered()->LinkLeadsNowhere(path);
}

bool LiesAway(const QString& path)
{
    return Entered()->LiesAway(path);
}

bool StandsAsLink(const QString& path)
{
    return Entered()->StandsAsLink(path);
}

} // namespace Files

// The writer of whole files decides nothing of where it writes: the door in force does (a helper for a
// file that lies away), and a test's door may end the write its own way.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         const std::function<bool()>& beforeCommit, ReplacedVersion* replaced)
{
    Files::WriteOptions options;
    options.beforeCommit = beforeCommit;
    options.replaced = replaced;
    return Files::Write(path, bytes, options).Done();
}

bool WriteRefetchableFileAtomically(const QString& path, const QByteArray& bytes)
{
    Files::WriteOptions options;
    options.refetchable = true;
    return Files::Write(path, bytes, options).Done();
}
