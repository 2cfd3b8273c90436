#include "AtomicWrite.h"
#include "AtomicWriteInternals.h"

#include "DoorTypes.h"
#include "FilesWire.h"
#include "HelperCalls.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::function<bool(WriteStep)>& StepHook()
{
    // Never destroyed, as the other hooks: a save on a thread aside may ask them as the program ends.
    static auto* hook = new std::function<bool(WriteStep)>;
    return *hook;
}

std::function<bool()>& WaitedCheck()
{
    static auto* check = new std::function<bool()>;
    return *check;
}

std::function<bool()>& HeardCheck()
{
    static auto* check = new std::function<bool()>;
    return *check;
}

std::function<bool(WriteCall)>& FailureHook()
{
    static auto* hook = new std::function<bool(WriteCall)>;
    return *hook;
}

int& InjectedError()
{
    static int error = EIO;
    return error;
}

} // namespace

namespace WriteInternals {

// Whether a test stopped the write under way as a killed program stops: nothing after it runs.
thread_local bool t_killed = false;
// The writer's own note writes meet no test hook: a test stops or fails the write it looks at.
thread_local bool t_quiet = false;
thread_local int t_lastError = 0;
// Whether the write under way was stopped because the one it was for gave up on it.
thread_local bool t_givenUp = false;

bool Reached(WriteStep step)
{
    if (t_quiet)
        return true;
    if (StepHook() && !StepHook()(step))
        t_killed = true;
    if (!t_killed && WaitedCheck() && !WaitedCheck()()) {
        t_killed = true;
        t_givenUp = true;
    }
    return !t_killed;
}

bool Injected(WriteCall call)
{
    if (t_quiet || !FailureHook() || !FailureHook()(call))
        return false;
    errno = InjectedError();
    return true;
}

} // namespace WriteInternals

using namespace WriteInternals;

static_assert(kWriteTemporarySuffixBytes == 12 + kRandomLength);

namespace {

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
    LogFailure(target, QStringLiteral("le dossier n'a pas pu être écrit sur le disque (") +
                           SystemError(error) + u')');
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
        int error = 0;
        for (int attempt = 0; attempt < 16; ++attempt) {
            file_.setFileName(target_ + kTemporaryMark + RandomPart());
            // Made by the system's own call first, for its error: a folder that refuses every name
            // (a read-only disk, refused access, a quota, a folder missing) tells why, as a write does.
            if (!Create(file_.fileName(), error)) {
                if (error == EEXIST)
                    continue;
                break;
            }
            if (!file_.open(QIODevice::WriteOnly | QIODevice::ExistingOnly))
                continue;
            if (Lock())
                return true;
            // Another copy's start-up clean-up took the name the moment it was made: it removes it.
            file_.close();
        }
        t_lastError = error == EEXIST ? 0 : error;
        LogFailure(target_, QStringLiteral("aucun fichier temporaire ne peut être créé (") +
                                (t_lastError != 0 ? SystemError(t_lastError) : file_.errorString()) + u')');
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
            return Fail(QStringLiteral("vidage refusé (") + file_.errorString() + u')', errno);
#ifdef Q_OS_UNIX
        // On disk before the rename: after a power cut the name points at whole content. A write
        // the disk could not take (a full quota, a share gone) is often told here only.
        if (sync && (::fsync(file_.handle()) != 0 || Injected(WriteCall::Sync)))
            return Fail(QStringLiteral("écriture sur le disque refusée (") + SystemError(errno) + u')',
                        errno);
#else
        Q_UNUSED(sync);
#endif
        // A network share tells some write errors at the closing only.
        file_.close();
        const int error = errno;
        if (file_.error() != QFileDevice::NoError || Injected(WriteCall::Close))
            return Fail(QStringLiteral("fermeture refusée (") + file_.errorString() + u')',
                        file_.error() != QFileDevice::NoError ? error : errno);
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
    static bool Create(const QString& path, int& error)
    {
        if (Injected(WriteCall::Create)) {
            error = errno;
            return false;
        }
#ifdef Q_OS_UNIX
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            return false;
        }
        ::close(fd);
        return true;
#else
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        error = QFileInfo::exists(path) ? EEXIST : EACCES;
        return false;
#endif
    }
    bool HoldsOwnFile() const
    {
#ifdef Q_OS_UNIX
        struct stat own {};
        struct stat named {};
        if (lockFd_ >= 0)
            return ::fstat(lockFd_, &own) == 0 &&
                   ::stat(QFile::encodeName(file_.fileName()).constData(), &named) == 0 &&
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
    bool Fail(const QString& what, int error)
    {
        t_lastError = error;
        LogFailure(target_, what);
        return Cancel();
    }

    QString target_;
    QFile file_;
    int lockFd_ = -1;
};

// What a guarded write tells its caller of each version it set aside (the first is the version
// replaced, under `keepAs`; the others were saved under the name meanwhile): a version settled as
// gone is not told; one kept only for want of a lease is the program's own copy.
void Tell(ReplacedVersion& replaced, const QString& aside, Settled settled)
{
    const bool kept = settled != Settled::Removed;
    if (aside == replaced.keepAs)
        replaced.kept = kept;
    else if (kept)
        replaced.keptAlso << aside;
    if (settled == Settled::Unproved)
        replaced.own << aside;
}

// A move into the target's name left free (the new file's, or a version put back).
Move MoveToName(const QString& from, const QString& target)
{
    return Injected(WriteCall::LastRename) ? Move::Failed : MoveNoReplace(from, target);
}

// Where the file system has no exchange: the new file (under `keepAs` on entry) takes its finished
// name, the version in place leaves the target's name for a kept one, and the new file takes the free
// name by a move that refuses to replace. A version saved under the name in between is another
// version: it is set aside in turn, and the new file tries again. A crash at any point leaves the
// target's name holding a version whole, or free with the finished file beside it, which the
// start-up puts there; every version set aside stands under a kept name.
bool ReplaceWithoutExchange(Temporary& temp, const QString& target, ReplacedVersion& replaced)
{
    QString finished;
    for (int attempt = 0; attempt < 16 && finished.isEmpty(); ++attempt) {
        const QString name = target + kFinishedMark + RandomPart();
        const Move move = MoveNoReplace(temp.Path(), name);
        if (move == Move::Done)
            finished = name;
        else if (move == Move::Failed)
            break;
    }
    if (finished.isEmpty()) {
        LogFailure(target, QStringLiteral("le fichier temporaire ne peut pas prendre son nom"));
        return temp.Cancel();
    }
    temp.MovedTo(finished);
    if (!Reached(WriteStep::Finished))
        return false;
    QStringList aside;   // every version set aside, in the order found
    bool failed = false; // a call failed: no other version is the cause
    for (int round = 0; round < 8 && !failed; ++round) {
        const QString keep = aside.isEmpty() ? replaced.keepAs : FurtherKeptPath(replaced.keepAs);
        NoteOwnCopy(keep, target, replaced);
        const Aside moved = keep.isEmpty() ? Aside::Failed : SetAside(target, keep);
        if (moved == Aside::Taken)
            break;
        if (moved == Aside::Failed) {
            failed = true;
            LogFailure(target, QStringLiteral("la version en place ne peut pas être mise à part (") +
                                   SystemError(t_lastError = errno) + u')');
            break;
        }
        if (moved == Aside::Done) {
            aside << keep;
            if (!Reached(WriteStep::SetAside))
                return false;
        }
        const Move put = MoveToName(finished, target);
        if (put == Move::Done) {
            for (const QString& version : std::as_const(aside))
                Tell(replaced, version, SettleVersion(version, replaced.known));
            return true;
        }
        if (put == Move::Failed) {
            failed = true;
            LogFailure(target, QStringLiteral("le nouveau fichier ne peut pas prendre son nom (") +
                                   SystemError(t_lastError = errno) + u')');
        }
    }
    // Given up. A name left free by a failing call takes back the version last set aside, whole, as
    // it stood there; only where that fails too does the finished file wait for the next start.
    if (failed && !aside.isEmpty() && !NameTaken(target) && MoveToName(aside.last(), target) == Move::Done)
        aside.removeLast();
    // Another version stands under the name and cannot be set aside, or came again and again.
    replaced.refused = !failed;
    if (!failed)
        LogFailure(target, QStringLiteral("la version remplacée ne peut pas être conservée à part"));
    // A version of the name stays whole: every one set aside is kept, the new file goes.
    const bool standing = NameTaken(target);
    replaced.emptied = !standing;
    // With the name empty nothing goes: the version the caller read is its own copy all the same.
    const auto held = [&replaced](const QString& version) {
        return replaced.known && replaced.known(ReadAll(version)) ? Settled::Unproved : Settled::Other;
    };
    for (const QString& version : std::as_const(aside))
        Tell(replaced, version, standing ? SettleVersion(version, replaced.known) : held(version));
    if (standing)
        return temp.Cancel();
    // The finished file waits for the next start; one an earlier failing save left for the same name
    // goes, when it holds nothing this one lacks: one file waits, the latest.
    RemoveEarlierFinished(target, finished);
    return false;
}

// Puts the temporary in the target's place, keeping what stood there unless the caller knows it
// (ReplacedVersion): the new file takes the kept copy's name, then exchanges it with the target's,
// so that the version taken out has that name from the instant it leaves the target's; a crash at
// any point leaves each version whole under a name no start-up removes, or the new one still under
// the temporary's. Without an exchange, ReplaceWithoutExchange.
bool ReplaceKeeping(Temporary& temp, const QString& target, ReplacedVersion& replaced)
{
    const QString temporary = temp.Path();
    NoteOwnCopy(replaced.keepAs, target, replaced);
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
            Tell(replaced, replaced.keepAs, SettleVersion(replaced.keepAs, replaced.known));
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
    return ReplaceWithoutExchange(temp, target, replaced);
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

// The kept name chosen beside a link, moved beside the file the link names: a version is only ever
// renamed within its own folder.
void KeepBeside(ReplacedVersion& replaced, const QString& target)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (replaced.keepAs.isEmpty() || QFileInfo(replaced.keepAs).absolutePath() == folder)
        return;
    replaced.keepAs = folder + u'/' + QFileInfo(replaced.keepAs).fileName();
    if (NameTaken(replaced.keepAs))
        replaced.keepAs = FurtherKeptPath(replaced.keepAs);
}

// The new file takes the group and the mode of the file it replaces: a file shared by the members
// of a group stays theirs, where the saver belongs to that group (else the system refuses, and the
// saver's group is what it gets).
void KeepOwnership(const QString& temporary, const QString& target)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(temporary);
    struct stat old {};
    struct stat made {};
    if (::stat(QFile::encodeName(target).constData(), &old) != 0 || ::stat(native.constData(), &made) != 0)
        return;
    if (made.st_gid != old.st_gid && ::chown(native.constData(), uid_t(-1), old.st_gid) != 0)
        LogFailure(target, QStringLiteral("le groupe du fichier n'a pas pu être gardé (") +
                               SystemError(errno) + u')');
    ::chmod(native.constData(), old.st_mode & 07777);
#else
    QFile::setPermissions(temporary, QFile::permissions(target));
#endif
}

// The name a write of a file of the program's own replaces: `path` in its folder as the system
// resolves it, the name itself never followed.
QString OwnName(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = RealFolder(info.absolutePath());
    return folder.isEmpty() ? info.absoluteFilePath()
                            : (folder == QStringLiteral("/") ? QString() : folder) + u'/' + info.fileName();
}

bool WriteThroughTemporary(const QString& path, const std::function<bool(Temporary&)>& fill,
                           const std::function<bool()>& beforeCommit, ReplacedVersion* replaced,
                           bool syncFirst, bool followLink = true)
{
    const QString target = followLink ? LinkedFile(path) : OwnName(path);
    const bool outermost = !t_quiet;
    if (outermost) {
        t_killed = false;
        t_givenUp = false;
        t_lastError = 0;
        t_noted.clear();
    }
    const auto over = qScopeGuard([outermost] {
        if (outermost)
            EndOwnCopyNotes();
    });
    // Noted before the first byte goes, on the data folder's own disk: a kill at any later moment
    // (of the program, of its files helper, of the computer) leaves a new file the next start tells
    // whole from cut by the digest of what this write puts there, and finishes; a cut one goes, the
    // file it was for untouched. A write that ends before the replacement lets its line go.
    if (replaced && replaced->keepAs.isEmpty() && !replaced->keepLike.isEmpty())
        replaced->keepAs = KeptCopyPath(replaced->keepLike);
    if (replaced) {
        KeepBeside(*replaced, target);
        NoteOwnCopy(replaced->keepAs, target, *replaced);
    }
    bool replacing = false;
    const auto unnoted = qScopeGuard([&replacing] {
        if (!replacing && !t_killed && !t_noted.isEmpty())
            SettleOwnCopyNotes(std::exchange(t_noted, {}), {}, {});
    });
    Temporary temp(target);
    if (!temp.Make())
        return false;
    // Given up on before its new file took the name, the write was told as not saved: nobody will put
    // its temporary in place, and none is left beside the keeper's file. A test's kill leaves it.
    const auto stopped = [&temp] { return t_givenUp ? temp.Cancel() : false; };
    if (!Reached(WriteStep::Created))
        return stopped();
    if (!fill(temp))
        return temp.Cancel();
    if (!Reached(WriteStep::Written))
        return stopped();
    if (!temp.Finish(syncFirst))
        return false;
    // A link in place of a file of the program's own gives the new file nothing of what it names.
    if (QFileInfo::exists(target) && (followLink || !QFileInfo(target).isSymLink()))
        KeepOwnership(temp.Path(), target);
    if (!Reached(WriteStep::Synced))
        return stopped();
    if (beforeCommit && !beforeCommit())
        return temp.Cancel();
    if (!Reached(WriteStep::Checked))
        return false;
    replacing = true;
    const bool inPlace = replaced ? ReplaceKeeping(temp, target, *replaced) : Replace(temp, target);
    if (replaced && !t_killed) {
        // Once a new version stands, the copies an earlier save kept for want of a lease go, when
        // nothing wrote into them since (this write's own are not settled yet).
        if (inPlace)
            RemoveOwnCopiesOf(target);
        // A version the keeper is told of where the name was left empty is named to them: theirs.
        // Nobody to tell, they stay noted as a killed save leaves them: the next start names them.
        if (!HeardCheck() || HeardCheck()())
            SettleOwnCopyNotes(std::exchange(t_noted, {}), replaced->emptied ? QStringList() : replaced->own,
                               replaced->Others());
        else
            t_noted.clear();
    }
    if (!inPlace)
        return false;
    if (replaced)
        replaced->placed = true;
    if (!Reached(WriteStep::Renamed))
        return true;
    // The copy given again at every start does not wait for the disk, its folder neither.
    if (syncFirst && !SyncFolder(target))
        return false;
    if (!Reached(WriteStep::FolderSynced))
        return true;
    RemoveWriteLeftovers(target);
    return true;
}

std::function<bool(Temporary&)> BytesInto(const QString& path, const QByteArray& bytes)
{
    return [path, &bytes](Temporary& temp) {
        if (temp.File().write(bytes) == bytes.size() && !Injected(WriteCall::Write))
            return true;
        t_lastError = errno;
        LogFailure(path, QStringLiteral("écriture refusée (") + temp.File().errorString() + u')');
        return false;
    };
}

// A write to a share (LiesAway) made by a helper of its own, waited for within the bound: the same
// write, step by step, its questions (the caller's check, the version it knows) answered
// here. A share that does not answer within the bound leaves the file as it stood, for
// all the caller knows: the write failed, as on a share gone (ETIMEDOUT).
bool WriteThroughHelper(const QString& path, const QByteArray& bytes,
                        const std::function<bool()>& beforeCommit, ReplacedVersion* replaced,
                        bool refetchable, bool& handled, bool notesLanded)
{
    t_killed = false;
    t_lastError = 0;
    FilesRequest request;
    request.kind = FilesRequest::Kind::Write;
    request.path = path;
    request.bytes = bytes;
    request.dataPath = G_DataPath;
    request.refetchable = refetchable;
    request.checksBeforeCommit = bool(beforeCommit);
    request.guarded = replaced != nullptr;
    request.knowsVersion = replaced && replaced->known;
    request.notesLanded = notesLanded;
    if (replaced) {
        request.keepAs = replaced->keepAs;
        request.keepLike = replaced->keepLike;
        request.knownDigests = replaced->knownDigests;
    }
    const auto ask = [&](const FilesQuestion& question) {
        switch (question.about) {
        case FilesQuestion::About::Commit: return beforeCommit && beforeCommit();
        case FilesQuestion::About::Known:
            return replaced && replaced->known && replaced->known(question.version);
        }
        return false;
    };
    FilesAnswer answer;
    const HelperOutcome outcome = AskFilesHelper(request, answer, kFolderAnswerMs, ask);
    handled = outcome != HelperOutcome::NoHelper;
    if (outcome == HelperOutcome::NoHelper)
        return false;
    if (outcome == HelperOutcome::NotAnswering && LastCallHelperDied()) {
        t_lastError = ECHILD;
        LogFailure(path,
                   QStringLiteral("le programme qui écrivait le fichier s'est arrêté avant de répondre"));
        return false;
    }
    if (outcome == HelperOutcome::NotAnswering) {
        t_lastError = ETIMEDOUT;
        LogFailure(path, QStringLiteral("le partage ne répond pas"));
        return false;
    }
    t_lastError = answer.error;
    if (replaced) {
        replaced->kept = answer.kept;
        replaced->refused = answer.refused;
        replaced->placed = answer.placed;
        replaced->emptied = answer.emptied;
        replaced->keepAs = answer.keepAs;
        replaced->keptAlso = answer.keptAlso;
        replaced->own = answer.own;
    }
    return answer.done;
}

} // namespace

namespace WriteInternals {

bool WriteHere(const QString& path, const QByteArray& bytes, const std::function<bool()>& beforeCommit,
               ReplacedVersion* replaced, bool refetchable)
{
    if (replaced && !replaced->knownDigests.isEmpty())
        replaced->written = DigestOf(bytes);
    return WriteThroughTemporary(path, BytesInto(path, bytes), beforeCommit, replaced, !refetchable);
}

bool WriteAway(const QString& path, const QByteArray& bytes, const std::function<bool()>& beforeCommit,
               ReplacedVersion* replaced, bool refetchable, bool& handled, bool notesLanded)
{
    return WriteThroughHelper(path, bytes, beforeCommit, replaced, refetchable, handled, notesLanded);
}

} // namespace WriteInternals

namespace WriteInternals {

void NoteLastWrite(const FileOutcome& outcome)
{
    int error = outcome.error;
    if (outcome.Done())
        error = 0;
    else if (error == 0)
        // A door that tells an end with no error (a test's, a helper that never answered): the error a
        // write meeting that end leaves.
        switch (outcome.result) {
        case FileResult::Missing: error = ENOENT; break;
        case FileResult::Refused: error = EACCES; break;
        case FileResult::Away: error = ETIMEDOUT; break;
        case FileResult::Gone: error = ENOTCONN; break;
        case FileResult::HelperDied: error = ECHILD; break;
        case FileResult::Done:
        case FileResult::Failed: break;
        }
    t_lastError = error;
}

} // namespace WriteInternals

bool LastWriteMetShareAway()
{
    // A local disk's I/O error is told as such.
    return t_lastError == ETIMEDOUT || (t_lastError != EIO && HelperWire::SaysShareGone(t_lastError));
}

namespace WriteInternals {

bool WriteOwnFileAtomically(const QString& path, const QByteArray& bytes)
{
    return WriteThroughTemporary(path, BytesInto(path, bytes), {}, nullptr, false, false);
}

} // namespace WriteInternals

int LastWriteError()
{
    return t_lastError;
}

void SetWriteFailureErrorForTests(int error)
{
    InjectedError() = error;
}

void SetWriteWaitedFor(std::function<bool()> waited)
{
    WaitedCheck() = std::move(waited);
}

void SetWriteAnswerHeard(std::function<bool()> heard)
{
    HeardCheck() = std::move(heard);
}

void SetWriteStepHookForTests(std::function<bool(WriteStep)> hook)
{
    StepHook() = std::move(hook);
}

void SetWriteFailureForTests(std::function<bool(WriteCall)> hook)
{
    FailureHook() = std::move(hook);
}
