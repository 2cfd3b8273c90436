#include "MountTable.h"

#include "HelperRole.h"
#include "shell/core/Globals.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

} // namespace

bool LiesAway(const QString& path)
{
    if (IsFilesHelper() || G_DataPath.isEmpty() || path.isEmpty())
        return false;
    return Follow(path).away;
}

LinkEnd LinkLeadsNowhere(const QString& path)
{
    if (IsFilesHelper() || G_DataPath.isEmpty() || path.isEmpty())
        return {};
    const Destination destination = Follow(path);
    if (!destination.nowhere)
        return {};
    return {QFile::decodeName(destination.path), destination.why,
            destination.links <= kLinksNamedAtMost ? destination.links : 0};
}

QString LinkLeadsTo(const QString& path)
{
    if (IsFilesHelper() || G_DataPath.isEmpty() || path.isEmpty())
        return {};
    return QFile::decodeName(Follow(path).path);
}

QByteArray MountIdOf(const QString& path)
{
    return MountOf(MountTable(), Follow(path).path).id;
}
