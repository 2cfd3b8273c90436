#include "AwayFiles.h"

#include "AtomicWriteInternals.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include <cerrno>
#include <dirent.h>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using HelperWire::Clock;

bool g_helper = false;

// The mount point a path lies under, told by its string alone from the system's table (nothing on
// the way is looked at): the longest mount point that is the path or a folder above it.
struct Mount {
    QByteArray point;
    QByteArray device; // the file system's, as the table names it ("8:1"): a disk bound elsewhere keeps it
    QByteArray id;     // device and point: the same share for every start while it stays mounted
};

QByteArray Unescaped(const QByteArray& field)
{
    // The table writes a blank, a tab, a line end and a backslash as three octal digits.
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() + 0 && field[i + 1] >= '0' && field[i + 1] <= '7') {
            out += char(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool UnderPoint(const QByteArray& path, const QByteArray& point)
{
    return point == "/" || path == point || path.startsWith(point + '/');
}

// The system's table of mounts, read once for each question.
std::vector<Mount> MountTable()
{
    std::vector<Mount> table;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray point = Unescaped(fields[4]);
        table.push_back({point, fields[2], fields[2] + ' ' + point});
    }
    return table;
}

Mount MountOf(const std::vector<Mount>& table, const QByteArray& path)
{
    Mount best;
    for (const Mount& mount : table)
        if (UnderPoint(path, mount.point) && mount.point.size() >= best.point.size())
            best = mount;
    return best;
}

QString Absolute(const QString& path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path);
}

// The data folder as the system resolves it. The data folder is the program's own and answers: it is
// resolved once for each data folder.
QByteArray ResolvedDataFolder()
{
    static std::mutex mutex;
    static QString resolvedFor;
    static QByteArray resolved;
    const QString data = Absolute(G_DataPath);
    const std::lock_guard lock(mutex);
    if (resolvedFor != data) {
        char* real = ::realpath(QFile::encodeName(data).constData(), nullptr);
        resolved = real ? QByteArray(real) : QFile::encodeName(data);
        std::free(real);
        resolvedFor = data;
    }
    return resolved;
}

// The file systems known to be this PC's own disk, as the data folder is: the data folder's own mount
// and every mount on its way up to "/" (a home that is a mount of its own at /home/<name>, encrypted or
// one per user, a data folder on /mnt/<disk>). A mount elsewhere of one of them (a bind mount) is the
// same disk, told by the same device. Any other mount may be a share, and is not looked at from here.
std::set<QByteArray> LocalDevices(const std::vector<Mount>& table)
{
    std::set<QByteArray> devices;
    QByteArray way = ResolvedDataFolder();
    for (;;) {
        devices.insert(MountOf(table, way).device);
        const qsizetype slash = way.lastIndexOf('/');
        if (slash < 0 || way == "/")
            break;
        way = slash == 0 ? QByteArray("/") : way.left(slash);
    }
    return devices;
}

// The system's own bound on the links followed for one path (ELOOP).
constexpr int kMostLinks = 40;
// Beyond it, a path is still followed to its end to name where it leads, up to this many links.
constexpr int kLinksNamedAtMost = 1000;

// Where a path really leads.
struct Destination {
    QByteArray path;   // as far as it could be followed here, the rest as written
    bool away = false; // it reaches a mount not known to be the local disk
    LinkEnd::Why why = LinkEnd::Why::Missing;
    bool nowhere = false; // a link on the way leads to nothing, to itself, or on past the system's bound
    int links = 0;        // the links followed
};

// Follows every link on the way to `path`, each read where it stands (readlink), and only on the local
// disk (LocalDevices): the first name that lies on another mount (a share's mount point included) is
// where the following stops, for nothing there may be asked from here. A relative link is read
// against its own folder. A name missing on the way that a link's text brought is a link whose other
// side is not there: a NAS not mounted over its empty mount point. A link met again while what it
// leads to is still being followed is a loop, that no following ends; more links than the system
// follows for one path are followed on to name where they lead, as far as that is the local disk.
Destination Follow(const QString& path)
{
    Destination out;
    const std::vector<Mount> table = MountTable();
    const std::set<QByteArray> local = LocalDevices(table);
    struct Name {
        QByteArray text;
        bool fromLink;
    };
    std::deque<Name> rest;
    const auto putInFront = [&rest](const QByteArray& text, bool fromLink) {
        const QList<QByteArray> names = text.split('/');
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            if (!it->isEmpty() && *it != ".")
                rest.push_front({*it, fromLink});
    };
    const auto joined = [](const QByteArray& folder, const QByteArray& name) {
        return folder == "/" ? '/' + name : folder + '/' + name;
    };
    putInFront(QFile::encodeName(Absolute(path)), false);
    // The links whose text is being followed: each until the names it brought are all behind, which
    // is when the names left are no more than those after it.
    struct Following {
        QByteArray link;
        size_t namesAfter;
    };
    std::vector<Following> following;
    QByteArray at = "/"; // followed so far: no link in it
    while (!rest.empty()) {
        while (!following.empty() && rest.size() <= following.back().namesAfter)
            following.pop_back();
        const Name name = rest.front();
        if (name.text == "..") {
            rest.pop_front();
            const qsizetype slash = at.lastIndexOf('/');
            at = slash <= 0 ? QByteArray("/") : at.left(slash);
            continue;
        }
        const QByteArray next = joined(at, name.text);
        if (const Mount mount = MountOf(table, next); !local.contains(mount.device)) {
            // Past the system's bound, the system's own open fails before it reaches the share.
            out.away = !out.nowhere && !mount.id.isEmpty();
            at = next;
            rest.pop_front();
            break;
        }
        struct stat info {};
        if (::lstat(next.constData(), &info) != 0) {
            if (!out.nowhere && name.fromLink && (errno == ENOENT || errno == ENOTDIR)) {
                out.nowhere = true;
                out.why = LinkEnd::Why::Missing;
            }
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            at = next;
            rest.pop_front();
            continue;
        }
        if (std::any_of(following.begin(), following.end(),
                        [&next](const Following& f) { return f.link == next; })) {
            // Named by the link met again, whatever followed it.
            out.nowhere = true;
            out.why = LinkEnd::Why::Loop;
            at = next;
            rest.clear();
            break;
        }
        QByteArray target(4096, '\0');
        const ssize_t size = ::readlink(next.constData(), target.data(), size_t(target.size()));
        if (size <= 0)
            break;
        if (++out.links > kMostLinks && !out.nowhere) {
            // The system's own open fails at once there (ELOOP): nothing waits.
            out.nowhere = true;
            out.why = LinkEnd::Why::TooMany;
        }
        if (out.links > kLinksNamedAtMost)
            break;
        target.truncate(size);
        rest.pop_front();
        following.push_back({next, rest.size()});
        putInFront(target, true);
        if (target.startsWith('/'))
            at = "/";
    }
    out.path = at;
    for (const Name& name : rest)
        out.path = joined(out.path, name.text);
    return out;
}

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
int TakeShareLock(const Mount& mount)
{
    const QByteArray folder = LockFolder();
    if (folder.isEmpty())
        return -2;
    const QByteArray name =
        folder + '/' + QCryptographicHash::hash(mount.id, QCryptographicHash::Sha1).toHex().left(20) + ".lock";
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

QString MissingHelpersText(const QStringList& missing)
{
    const QString folder = QDir::toNativeSeparators(HelperFolder());
    return (missing.size() > 1 ? QStringLiteral("Les programmes d'aide ") + missing.join(QStringLiteral(" et ")) +
                                     QStringLiteral(" sont introuvables")
                               : QStringLiteral("Le programme d'aide ") + missing.value(0) +
                                     QStringLiteral(" est introuvable")) +
           QStringLiteral(" à côté du logiciel (dans ") + folder +
           QStringLiteral(") : le logiciel lit et écrit lui-même les dossiers d'un disque ou d'un partage réseau, "
                          "et un partage qui ne répond pas (un NAS éteint) peut le bloquer jusqu'à son retour.\n"
                          "Réinstallez le logiciel pour retrouver ce qui lui manque.");
}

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
    if (g_helper || g_missingTold.load() || !MissingHelperTeller() || !LiesAway(place))
        return;
    if (g_missingTold.exchange(true))
        return;
    MissingHelperTeller()(MissingHelpersText(MissingHelpers()));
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
        it = ended == *it || (ended < 0 && errno == ECHILD) ? kids.alive.erase(it) : std::next(it);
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

// Between two turns of the windows' painting, while the window thread waits. A wait shorter than the
// first (a look at the local disk) paints nothing: what was asked before it comes after it, in order.
constexpr auto kPaintEvery = std::chrono::milliseconds(15);
constexpr auto kPaintAfter = std::chrono::milliseconds(250);

bool g_painting = false; // the window thread's own

std::function<void()>& WaitWatcher()
{
    static std::function<void()> watcher;
    return watcher;
}

// Whether the last CallHelper of this thread that did not get an answer met a share known gone.
thread_local bool t_foundGone = false;
// Whether the last CallHelper of this thread lost its helper before the answer (killed, crashed).
thread_local bool t_helperDied = false;

// Waits with `waitUntil` (true once what is waited for came, false at the time it is given) until
// `deadline`; on the window thread, a wait that lasts paints the windows between its turns, `paint`
// doing it. Past the deadline, what is waited for is looked at once more.
bool WaitLettingPaint(Clock::time_point deadline, const std::function<bool(Clock::time_point)>& waitUntil,
                      const std::function<void()>& paint)
{
    if (!OnWindowThread())
        return waitUntil(deadline);
    if (waitUntil(std::min(deadline, Clock::now() + kPaintAfter)))
        return true;
    for (;;) {
        if (Clock::now() >= deadline)
            return waitUntil(Clock::now());
        paint();
        if (waitUntil(std::min(deadline, Clock::now() + kPaintEvery)))
            return true;
    }
}

// Waits until `fd` has something to read or `deadline` passes, the windows painting meanwhile when
// this is the window thread.
bool ReadyPainting(int fd, Clock::time_point deadline)
{
    return WaitLettingPaint(
        deadline, [fd](Clock::time_point until) { return HelperWire::Ready(fd, POLLIN, until); },
        [] { LetWindowsPaint(); });
}

} // namespace

bool OnWindowThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return !g_helper && application && QThread::currentThread() == application->thread();
}

void LetWindowsPaint()
{
    if (g_painting || !OnWindowThread())
        return;
    g_painting = true;
    if (WaitWatcher())
        WaitWatcher()();
    // The keeper's clicks and keys wait for the end of the wait (nothing else is started meanwhile),
    // and so do the timers and the sockets: what the windows were asked to draw, and what the system
    // asks to be drawn again (a window uncovered), is drawn.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    g_painting = false;
}

bool WaitPainting(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  Clock::time_point deadline, const std::function<bool()>& done)
{
    return WaitLettingPaint(
        deadline, [&](Clock::time_point until) { return changed.wait_until(lock, until, done); },
        [&lock] {
            lock.unlock();
            LetWindowsPaint();
            lock.lock();
        });
}

void SetWaitWatcher(std::function<void()> watcher)
{
    WaitWatcher() = std::move(watcher);
}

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
        LogEntry(QStringLiteral("Démarrage"), QString(), MissingHelpersText(missing));
}

bool LastCallFoundShareGone()
{
    return t_foundGone;
}

bool LastCallHelperDied()
{
    return t_helperDied;
}

bool LiesAway(const QString& path)
{
    if (g_helper || G_DataPath.isEmpty() || path.isEmpty())
        return false;
    return Follow(path).away;
}

LinkEnd LinkLeadsNowhere(const QString& path)
{
    if (g_helper || G_DataPath.isEmpty() || path.isEmpty())
        return {};
    const Destination destination = Follow(path);
    if (!destination.nowhere)
        return {};
    return {QFile::decodeName(destination.path), destination.why,
            destination.links <= kLinksNamedAtMost ? destination.links : 0};
}

QString LinkEndClause(const LinkEnd& end)
{
    const QString place = QDir::toNativeSeparators(end.place);
    switch (end.why) {
    case LinkEnd::Why::Loop:
        return QStringLiteral("mène à une boucle de liens : ") + place +
               QStringLiteral(" ramène, de lien en lien, à lui-même");
    case LinkEnd::Why::TooMany:
        return QStringLiteral("mène à ") + place + QStringLiteral(" par ") +
               (end.links > 0 ? QString::number(end.links)
                              : QStringLiteral("plus de ") + QString::number(kMostLinks)) +
               QStringLiteral(" liens à la suite, plus que les ") + QString::number(kMostLinks) +
               QStringLiteral(" que le système suit pour un même chemin");
    case LinkEnd::Why::Missing: break;
    }
    return QStringLiteral("mène à ") + place + QStringLiteral(", qui n'existe pas");
}

QString LandsHiddenText()
{
    return QStringLiteral("Ce qui y serait enregistré irait sur le disque de ce PC, et serait caché dès que ce "
                          "disque ou ce partage serait de nouveau là.");
}

QString LinkLeadsNowhereText(const QString& named, const LinkEnd& end)
{
    switch (end.why) {
    case LinkEnd::Why::Loop:
        return named + u' ' + LinkEndClause(end) +
               QStringLiteral(" : ce chemin ne mène à aucun fichier ni dossier, et rien n'y est lu ni écrit. "
                              "L'un de ces liens est à corriger.");
    case LinkEnd::Why::TooMany:
        return named + u' ' + LinkEndClause(end) +
               QStringLiteral(
                   " : le système n'y lit ni n'y écrit rien. Faites mener le lien plus directement "
                   "à ") +
               QDir::toNativeSeparators(end.place) + u'.';
    case LinkEnd::Why::Missing: break;
    }
    return named + u' ' + LinkEndClause(end) +
           QStringLiteral(" : le disque ou le partage réseau où il se trouve n'est peut-être pas branché ou "
                          "monté.");
}

QString LinkLeadsTo(const QString& path)
{
    if (g_helper || G_DataPath.isEmpty() || path.isEmpty())
        return {};
    return QFile::decodeName(Follow(path).path);
}

void BecomeFilesHelper()
{
    g_helper = true;
}

bool IsFilesHelper()
{
    return g_helper;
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
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const QByteArray executable = HelperPath(program);
    if (executable.isEmpty()) {
        TellMissingHelper(place);
        return HelperOutcome::NoHelper;
    }
    const Mount mount = MountOf(MountTable(), Follow(place).path);
    Children& kids = Kids();
    t_foundGone = false;
    t_helperDied = false;
    // One call at a time per share in this process: a second waits for the first within its bound.
    {
        std::unique_lock lock(kids.mutex);
        Reap(kids);
        const int away = kids.away[mount.id];
        if (!WaitPainting(lock, kids.changed, deadline, [&] { return !kids.busy.contains(mount.id); }) ||
            kids.away[mount.id] != away) {
            t_foundGone = kids.gone[mount.id];
            return HelperOutcome::NotAnswering;
        }
        kids.busy.insert(mount.id);
    }
    const auto release = [&kids, &mount](bool away = false) {
        {
            const std::lock_guard lock(kids.mutex);
            kids.busy.erase(mount.id);
            if (away)
                ++kids.away[mount.id];
        }
        kids.changed.notify_all();
    };
    int lock = TakeShareLock(mount);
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
        if (FilesJournalLine line; FilesWire::Decode(message, line)) {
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
    t_helperDied = outcome == HelperOutcome::NotAnswering && Clock::now() < deadline;
    // A helper left waiting on the share finds its socket closed once its call comes back, and ends.
    ::close(own);
    {
        const std::lock_guard guard(kids.mutex);
        if (outcome == HelperOutcome::Answered) {
            // It ends right after its answer: reaped now, or at a later call.
            int status = 0;
            for (int round = 0; round < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++round)
                ::usleep(1000);
        }
        Reap(kids);
    }
    const bool gone = outcome == HelperOutcome::Answered && request.saysGone && request.saysGone(result);
    if (outcome == HelperOutcome::Answered) {
        const std::lock_guard guard(kids.mutex);
        kids.gone[mount.id] = gone;
    }
    // A helper that ended says nothing of its share.
    release((outcome == HelperOutcome::NotAnswering && !t_helperDied) || gone);
    return outcome;
}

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

HelperOutcome AskFilesHelper(const FilesRequest& request, FilesAnswer& answer, int milliseconds,
                             const std::function<bool(const FilesQuestion&)>& ask)
{
    HelperRequest call;
    call.sendsFields = true;
    const HelperWire::Message message = FilesWire::Encode(request);
    call.kind = message.kind;
    call.fields = message.fields;
    call.ask = [&ask](const HelperWire::Message& asked) {
        FilesQuestion question;
        const bool yes = FilesWire::Decode(asked, question) && ask && ask(question);
        return FilesWire::EncodeReply(yes).fields;
    };
    HelperWire::Message result;
    const HelperOutcome outcome = CallHelper("pelvarion-files", request.path, call, result, milliseconds);
    if (outcome != HelperOutcome::Answered)
        return outcome;
    if (!FilesWire::Decode(result, answer)) {
        t_helperDied = true;
        return HelperOutcome::NotAnswering;
    }
    return outcome;
}

FileOutcome AwayOrHere(const FilesRequest& request, FilesAnswer& answer,
                       const std::function<bool(FilesAnswer&)>& here, int milliseconds)
{
    // A rename runs in a helper when either of its names may reach a share.
    if (LiesAway(request.path) || (!request.to.isEmpty() && LiesAway(request.to))) {
        switch (AskFilesHelper(request, answer, milliseconds)) {
        case HelperOutcome::Answered: return OutcomeOf(answer.done, answer.error);
        case HelperOutcome::NotAnswering:
            if (LastCallHelperDied())
                return {FileResult::HelperDied, 0};
            return LastCallFoundShareGone() ? FileOutcome{FileResult::Gone, 0}
                                            : FileOutcome{FileResult::Away, ETIMEDOUT};
        case HelperOutcome::NoHelper: break;
        }
    }
    answer = FilesAnswer();
    answer.done = here(answer);
    if (answer.done)
        answer.error = 0;
    return OutcomeOf(answer.done, answer.error);
}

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
