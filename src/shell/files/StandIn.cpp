#include "shell/files/StandIn.h"

#include "shell/files/HereCalls.h"
#include "shell/files/PathText.h"

#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kPrefix[] = "pelvarion-dialogue-";

// The folder opened and locked: the lock lives as long as the run that holds it, whatever ends it,
// so that the next start tells a stand-in in use from one left behind. -1 when it could not be.
int HoldFolder(const QByteArray& native, int lockMode)
{
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, lockMode) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString StandInsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

namespace {

// The removals under way on threads of their own, for a caller that must see them end.
struct Removals {
    std::mutex mutex;
    std::condition_variable ended;
    int underWay = 0;
};

Removals& UnderWay()
{
    static auto* removals = new Removals; // never destroyed: a removal may outlive the program's end
    return *removals;
}

} // namespace

bool StandInsRemoved(int milliseconds)
{
    Removals& removals = UnderWay();
    std::unique_lock lock(removals.mutex);
    return removals.ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                   [&] { return removals.underWay == 0; });
}

StandInFolder::~StandInFolder()
{
    if (path_.isEmpty())
        return;
    // A folder of ten thousand names takes a second to remove: it leaves its name at once and goes on
    // a thread of its own, still locked, so that the window is not held once the dialog is over. A
    // run that ends meanwhile leaves the rest to the next start.
    const QString leaving = path_ + QStringLiteral("-fini");
    if (::rename(PathText::Encode(path_).constData(), PathText::Encode(leaving).constData()) == 0) {
        Removals& removals = UnderWay();
        {
            const std::lock_guard lock(removals.mutex);
            ++removals.underWay;
        }
        std::thread([leaving, held = held_, &removals] {
            int error = 0;
            Files::RemoveTreeHere(leaving, error);
            if (held >= 0)
                ::close(held);
            const std::lock_guard lock(removals.mutex);
            if (--removals.underWay == 0)
                removals.ended.notify_all();
        }).detach();
        return;
    }
    int error = 0;
    Files::RemoveTreeHere(path_, error);
    if (held_ >= 0)
        ::close(held_);
}

bool StandInFolder::Make(int& error)
{
    const QString path = StandInsFolder() + u'/' + QString::fromLatin1(kPrefix) +
                         QString::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray native = PathText::Encode(path);
    if (::mkdir(native.constData(), 0700) != 0) {
        error = errno;
        return false;
    }
    held_ = HoldFolder(native, LOCK_EX | LOCK_NB);
    if (held_ < 0) {
        error = errno;
        ::rmdir(native.constData());
        return false;
    }
    path_ = path;
    return true;
}

bool FillStandIn(const QString& folder, const QList<FolderEntry>& entries, int& error)
{
    const QByteArray native = PathText::Encode(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    // Made by their names within the folder opened once: no path walked again for each name.
    const int at = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) {
        error = errno;
        return false;
    }
    for (const FolderEntry& entry : entries) {
        const QByteArray name = PathText::Encode(entry.name);
        if (name.isEmpty() || name == "." || name == ".." || name.contains('/'))
            continue;
        if (entry.kind == EntryKind::Folder) {
            ::mkdirat(at, name.constData(), 0700);
        } else if (entry.kind == EntryKind::File || entry.kind == EntryKind::Link) {
            const int made =
                ::openat(at, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (made >= 0)
                ::close(made);
        }
    }
    ::close(at);
    return true;
}

void RemoveStandInsLeftBehind()
{
    const QByteArray temp = PathText::Encode(StandInsFolder());
    DIR* folder = ::opendir(temp.constData());
    if (!folder)
        return;
    QList<QByteArray> left;
    while (const dirent* entry = ::readdir(folder))
        if (std::strncmp(entry->d_name, kPrefix, sizeof kPrefix - 1) == 0)
            left << QByteArray(entry->d_name);
    ::closedir(folder);
    for (const QByteArray& name : left) {
        const QByteArray path = temp + '/' + name;
        struct stat info {};
        // Only a folder of this keeper's: another account's is theirs to remove.
        if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        // A lock taken at once: no running copy holds it.
        const int held = HoldFolder(path, LOCK_EX | LOCK_NB);
        if (held < 0)
            continue;
        int error = 0;
        Files::RemoveTreeHere(PathText::Decode(path), error);
        ::close(held);
    }
}
