#include "HelperCalls.h"

#include "FileSentences.h"
#include "MountTable.h"
#include "WaitPainting.h"
#include "shell/core/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using HelperWire::Clock;

// The folder of the shares' locks, shared by every start of this account.
QByteArray LockFolder()
{
    QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (!folder.isEmpty() && QFileInfo(QFile::decodeName(folder)).isDir())
        folder += "/pelvarion-shares";
    else
        folder = "/tmp/pelvarion-shares-" + QByteArray::number(::getuid());
    ::mkdir(folder.constData(), 0700);
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return {};
    return folder;
}

// The share's lock, taken here: -1 when a helper still holds it (one left waiting there, by this
// start or an earlier one), -2 when no lock can be had at all (the helper then works unlocked).
int TakeShareLock(const QByteArray& share)
{
    const QByteArray folder = LockFolder();
    if (folder.isEmpty())
        return -2;
    const QByteArray name =
        folder + '/' + QCryptographicHash::hash(share, QCryptographicHash::Sha1).toHex().left(20) + ".lock";
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -2;
    // A helper whose share just came back ends within moments: given those, not a wait.
    for (int round = 0;; ++round) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        const int error = errno;
        if (error != EWOULDBLOCK || round == 20) {
            ::close(fd);
            return error == EWOULDBLOCK ? -1 : -2;
        }
        ::usleep(10000);
    }
}

QString& HelperFolderForTests()
{
    static QString folder;
    return folder;
}

// The folder the helpers are looked for in: the program's own, where the installation puts them
// beside it (a copy of the program elsewhere finds none there, and says so), never a path of the
// build written into the program.
QString HelperFolder()
{
    if (!HelperFolderForTests().isEmpty())
        return HelperFolderForTests();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QByteArray HelperPath(const char* program)
{
    const QString folder = HelperFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray path = QFile::encodeName(folder + u'/' + QString::fromLatin1(program));
    return ::access(path.constData(), X_OK) == 0 ? path : QByteArray();
}

std::function<void(const QString&)>& MissingHelperTeller()
{
    static std::function<void(const QString&)> teller;
    return teller;
}

std::atomic<bool> g_missingTold {false};

QStringList MissingHelpers()
{
    QStringList missing;
    for (const char* program : {"pelvarion-look", "pelvarion-files"})
        if (HelperPath(program).isEmpty())
            missing << QString::fromLatin1(program);
    return missing;
}

// The first time a share meets a missing helper, the keeper is told, once for the run.
void TellMissingHelper(const QString& place)
{
    if (IsFilesHelper() || g_missingTold.load() || !MissingHelperTeller() || !LiesAway(place))
        return;
    if (g_missingTold.exchange(true))
        return;
    MissingHelperTeller()(MissingHelpersText(MissingHelpers(), HelperFolder()));
}

// A descriptor above the three standard ones and the lock's place, closed at the helper's start.
int Above(int fd)
{
    if (fd < 0 || fd > HelperWire::kShareLock)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

// The helpers started and not yet ended, each reaped once it ends.
struct Children {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<pid_t> alive;
    std::set<QByteArray> busy; // the shares a call of this process works on right now
    // For each share, how many calls found it not answering or gone: a call that waited for another
    // on the same share, which found that, is told so at once, as that call was.
    std::map<QByteArray, int> away;
    // For each share, whether the last answer a helper gave there said it is gone.
    std::map<QByteArray, bool> gone;
    // For each share, when a helper working there last said its share answers it (HelperBeat.h).
    std::map<QByteArray, Clock::time_point> beat;
    // The helpers left looking at a share that stopped answering (LeaveLookOnShare), and this end
    // of their sockets, closed once they ended.
    std::map<pid_t, int> lookers;
};

Children& Kids()
{
    static auto* children = new Children;
    return *children;
}

void Reap(Children& kids)
{
    for (auto it = kids.alive.begin(); it != kids.alive.end();) {
        int status = 0;
        const pid_t ended = ::waitpid(*it, &status, WNOHANG);
        if (ended == *it || (ended < 0 && errno == ECHILD)) {
            if (const auto looker = kids.lookers.find(*it); looker != kids.lookers.end()) {
                ::close(looker->second);
                kids.lookers.erase(looker);
            }
            it = kids.alive.erase(it);
        } else {
            it = std::next(it);
        }
    }
}

pid_t Spawn(const QByteArray& program, const std::vector<std::string>& arguments, int socket, int lock)
{
    std::vector<std::string> texts {program.toStdString()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_adddup2(&actions, socket, 0);
    ::posix_spawn_file_actions_adddup2(&actions, socket, 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (lock >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, lock, HelperWire::kShareLock);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}
// Whether the last CallHelper of this thread that did not get an answer met a share known gone.
thread_local bool t_foundGone = false;
// Whether the last CallHelper of this thread lost its helper before the answer (killed, crashed).
thread_local bool t_helperDied = false;
// Whether the last CallHelper of this thread gave up on a helper its share held (and killed it).
thread_local bool t_gaveUpOnShare = false;

// A share that stopped answering costs the keeper one bound, not one per call: the helper a call
// gave up on was killed, and the share's lock went with it, so the next call would start another and
// wait a whole bound again. A helper is left looking at the share instead, holding its lock, until
// the share answers (it then ends): every call meanwhile is told at once that the share does not
// answer, as while any helper waits there; the keeper asking afresh waits for it within the bound.
void LeaveLookOnShare(const QString& place)
{
    const QByteArray executable = HelperPath("pelvarion-files");
    if (executable.isEmpty())
        return;
    int lock = TakeShareLock(MountIdOf(place));
    // Another holds it (the helper killed, still held by its share): calls are told at once anyway.
    if (lock < 0)
        return;
    lock = Above(lock);
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        ::close(lock);
        return;
    }
    const int own = ends[0];
    const int theirs = Above(ends[1]);
    Children& kids = Kids();
    pid_t pid = -1;
    {
        const std::lock_guard guard(kids.mutex);
        pid = Spawn(executable, {}, theirs, lock);
        if (pid > 0) {
            kids.alive.insert(pid);
            kids.lookers[pid] = own;
        }
    }
    ::close(theirs);
    ::close(lock);
    if (pid <= 0) {
        ::close(own);
        return;
    }
    FilesRequest look;
    look.kind = FilesRequest::Kind::Look;
    look.path = place;
    const HelperWire::Message message = FilesWire::Encode(look);
    HelperWire::Send(own, message.kind, message.fields, Clock::now() + std::chrono::seconds(1));
}
} // namespace

void SetHelperFolderForTests(const QString& folder)
{
    HelperFolderForTests() = folder;
}

void SetMissingHelperTeller(std::function<void(const QString& text)> tell)
{
    MissingHelperTeller() = std::move(tell);
}

void JournalMissingHelpers()
{
    const QStringList missing = MissingHelpers();
    if (!missing.isEmpty())
        LogEntry(QStringLiteral("Démarrage"), QString(), MissingHelpersText(missing, HelperFolder()));
}

bool LastCallFoundShareGone()
{
    return t_foundGone;
}

bool LastCallHelperDied()
{
    return t_helperDied;
}
int HelpersAlive()
{
    Children& kids = Kids();
    const std::lock_guard lock(kids.mutex);
    Reap(kids);
    return int(kids.alive.size());
}

HelperOutcome CallHelper(const char* program, const QString& place, const HelperRequest& request,
                         HelperWire::Message& result, int milliseconds)
{
    const auto bound = std::chrono::milliseconds(milliseconds);
    // Pushed on by every beat of the helper's: the bound is the share's silence, not the work's length.
    Clock::time_point deadline = Clock::now() + bound;
    const QByteArray executable = HelperPath(program);
    if (executable.isEmpty()) {
        TellMissingHelper(place);
        return HelperOutcome::NoHelper;
    }
    const QByteArray share = MountIdOf(place);
    Children& kids = Kids();
    // Past a moment, the keeper is told what the windows wait for, and may stop waiting.
    const WindowWait waitFor(place);
    t_foundGone = false;
    t_helperDied = false;
    t_gaveUpOnShare = false;
    // One call at a time per share in this process: a second waits for the first within its bound.
    {
        std::unique_lock lock(kids.mutex);
        Reap(kids);
        const int away = kids.away[share];
        bool free = false;
        for (;;) {
            free = WaitPainting(lock, kids.changed, deadline, [&] { return !kids.busy.contains(share); });
            // The call ahead still hears from its share (a large file coming in steadily): the share
            // answers, and this call waits on as long as it does.
            const Clock::time_point heard = kids.beat[share] + bound;
            if (free || heard <= deadline)
                break;
            deadline = heard;
        }
        if (!free || (kids.away[share] != away && !request.asksAfresh)) {
            t_foundGone = kids.gone[share];
            return HelperOutcome::NotAnswering;
        }
        kids.busy.insert(share);
    }
    const auto release = [&kids, &share](bool away = false) {
        {
            const std::lock_guard lock(kids.mutex);
            kids.busy.erase(share);
            if (away)
                ++kids.away[share];
        }
        kids.changed.notify_all();
    };
    int lock = TakeShareLock(share);
    while (lock == -1 && request.asksAfresh && Clock::now() < deadline) {
        ::usleep(20000);
        lock = TakeShareLock(share);
    }
    if (lock == -1) {
        release(true);
        return HelperOutcome::NotAnswering;
    }
    lock = Above(lock);
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        if (lock >= 0)
            ::close(lock);
        release();
        return HelperOutcome::NoHelper;
    }
    const int own = ends[0];
    const int theirs = Above(ends[1]);
    pid_t pid = -1;
    {
        const std::lock_guard guard(kids.mutex);
        pid = Spawn(executable, request.arguments, theirs, lock);
        if (pid > 0)
            kids.alive.insert(pid);
    }
    ::close(theirs);
    // The lock is the helper's now, held for as long as it lives.
    if (lock >= 0)
        ::close(lock);
    if (pid <= 0) {
        ::close(own);
        release();
        return HelperOutcome::NoHelper;
    }
    HelperOutcome outcome = HelperOutcome::NotAnswering;
    bool going = !request.sendsFields || HelperWire::Send(own, request.kind, request.fields, deadline);
    while (going) {
        HelperWire::Message message;
        if (!ReadyPainting(own, deadline))
            break;
        const HelperWire::Got got = HelperWire::Receive(own, message, deadline);
        if (got != HelperWire::Got::Message) {
            t_helperDied = got == HelperWire::Got::Closed;
            break;
        }
        if (FilesWire::IsBeat(message)) {
            deadline = std::max(deadline, Clock::now() + bound);
            const std::lock_guard guard(kids.mutex);
            kids.beat[share] = Clock::now();
        } else if (FilesJournalLine line; FilesWire::Decode(message, line)) {
            LogEntry(line.title, line.reply, line.text);
        } else if (message.kind == '?') {
            const std::vector<std::string> reply = request.ask ? request.ask(message) : std::vector<std::string>{};
            going = HelperWire::Send(own, '!', reply, deadline);
        } else {
            result = std::move(message);
            outcome = HelperOutcome::Answered;
            break;
        }
    }
    // No answer before the bound: its end of the socket closed, for a read or a write, so the helper
    // itself ended (killed, crashed), whatever its share does: one held there keeps it open.
    t_helperDied = outcome == HelperOutcome::NotAnswering && Clock::now() < deadline && !waitFor.Stopped();
    // A helper left waiting on the share finds the stop word once its call comes back, and ends.
    // One whose work changes nothing is not left at work at all: a read of a file with no end (or
    // none the bound reaches) would go on for nobody, the whole machine's memory at stake.
    const bool killed = outcome == HelperOutcome::NotAnswering && request.changesNothing;
    if (killed)
        ::kill(pid, SIGKILL);
    // Told before its socket closes, as the caller tells the keeper the work was not done: what the
    // share lets through later must not do it all the same. A few bytes into an empty socket: they go
    // at once, whatever the helper waits on.
    if (outcome == HelperOutcome::NotAnswering && !killed && !t_helperDied && request.stop.kind != 0)
        HelperWire::Send(own, request.stop.kind, request.stop.fields,
                         Clock::now() + std::chrono::milliseconds(100));
    t_gaveUpOnShare = killed && !t_helperDied && !waitFor.Stopped();
    ::close(own);
    {
        const std::lock_guard guard(kids.mutex);
        if (outcome == HelperOutcome::Answered || killed) {
            // It ends right after its answer, or at once when killed (unless the share holds it in a
            // wait of the system's): reaped now, or at a later call.
            int status = 0;
            for (int round = 0; round < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++round)
                ::usleep(1000);
        }
        Reap(kids);
    }
    const bool gone = outcome == HelperOutcome::Answered && request.saysGone && request.saysGone(result);
    if (outcome == HelperOutcome::Answered) {
        const std::lock_guard guard(kids.mutex);
        kids.gone[share] = gone;
    }
    // A helper that ended says nothing of its share.
    release((outcome == HelperOutcome::NotAnswering && !t_helperDied) || gone);
    return outcome;
}
HelperOutcome AskFilesHelper(const FilesRequest& request, FilesAnswer& answer, int milliseconds,
                             const std::function<bool(const FilesQuestion&)>& ask)
{
    HelperRequest call;
    call.sendsFields = true;
    const HelperWire::Message message = FilesWire::Encode(request);
    call.kind = message.kind;
    call.fields = message.fields;
    call.changesNothing = request.kind == FilesRequest::Kind::Read || request.kind == FilesRequest::Kind::Look ||
                          request.kind == FilesRequest::Kind::List ||
                          request.kind == FilesRequest::Kind::HoldsFiles;
    call.stop = FilesWire::EncodeStop();
    call.ask = [&ask](const HelperWire::Message& asked) {
        FilesQuestion question;
        const bool yes = FilesWire::Decode(asked, question) && ask && ask(question);
        return FilesWire::EncodeReply(yes).fields;
    };
    HelperWire::Message result;
    const HelperOutcome outcome = CallHelper("pelvarion-files", request.path, call, result, milliseconds);
    if (t_gaveUpOnShare && !t_foundGone)
        LeaveLookOnShare(request.path);
    if (outcome != HelperOutcome::Answered)
        return outcome;
    if (!FilesWire::Decode(result, answer)) {
        t_helperDied = true;
        return HelperOutcome::NotAnswering;
    }
    return outcome;
}
