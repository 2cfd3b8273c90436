#include "LinkedWork.h"

#include "Globals.h"
#include "Log.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Work {
    QString path;
    Clock::time_point started = Clock::now();
    bool done = false;
    bool answered = false; // a look: the folder came back
};

// Shared with the threads, which may outlive every caller: held by pointer, never destroyed while
// one of them can still reach it.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<Work>> settling;
    std::map<QString, std::shared_ptr<Work>> looks;
};

Registry& Shared()
{
    static auto* registry = new Registry;
    return *registry;
}

void Finish(const std::shared_ptr<Work>& work, bool answered)
{
    Registry& shared = Shared();
    {
        const std::lock_guard lock(shared.mutex);
        work->done = true;
        work->answered = answered;
    }
    shared.changed.notify_all();
}

bool Under(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// Whether a look at `path` came back as a folder that is there or can be made there. The errors of
// a share that is gone say the folder does not answer, as a look that never comes back does.
bool LookAnswers(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return true;
    switch (errno) {
    case ENOTCONN:
    case EIO:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ESTALE:
    case ECONNABORTED:
    case ECONNREFUSED: return false;
    default: return true;
    }
#else
    Q_UNUSED(path);
    return true;
#endif
}

} // namespace

void SettleAside(const QString& path, std::function<void()> work, bool afterEarlier)
{
    auto entry = std::make_shared<Work>();
    entry->path = path;
    std::vector<std::shared_ptr<Work>> earlier;
    {
        Registry& shared = Shared();
        const std::lock_guard lock(shared.mutex);
        std::erase_if(shared.settling, [](const std::shared_ptr<Work>& w) { return w->done; });
        if (afterEarlier)
            earlier = shared.settling;
        shared.settling.push_back(entry);
    }
    const QString journal = G_DataPath.isEmpty() ? QString() : LogFilePath();
    std::thread([entry, earlier, journal, work = std::move(work)] {
        if (!earlier.empty()) {
            Registry& shared = Shared();
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(lock, [&earlier] {
                return std::all_of(earlier.begin(), earlier.end(),
                                   [](const std::shared_ptr<Work>& w) { return w->done; });
            });
        }
        JournalThisThreadTo(journal);
        work();
        Finish(entry, true);
    }).detach();
}

bool FolderAnswers(const QString& folder, int milliseconds)
{
    Registry& shared = Shared();
    const auto wait = std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(shared.mutex);
    const Clock::time_point deadline = Clock::now() + wait;
    // Work still under way for the folder: waited for within the bound from its own start, as a look.
    const std::vector<std::shared_ptr<Work>> settling = shared.settling;
    for (const auto& work : settling)
        if (Under(work->path, folder) &&
            !shared.changed.wait_until(lock, std::min(deadline, work->started + wait),
                                       [&] { return work->done; }))
            return false;
    std::shared_ptr<Work> look = shared.looks[folder];
    if (!look || look->done) {
        look = std::make_shared<Work>();
        look->path = folder;
        shared.looks[folder] = look;
        std::thread([look] { Finish(look, LookAnswers(look->path)); }).detach();
    }
    const Clock::time_point lookDeadline = std::min(deadline, look->started + wait);
    if (!shared.changed.wait_until(lock, lookDeadline, [&] { return look->done; }))
        return false;
    return look->answered;
}

bool SettledAside(int milliseconds)
{
    Registry& shared = Shared();
    std::unique_lock lock(shared.mutex);
    return shared.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        for (const auto& work : shared.settling)
            if (!work->done)
                return false;
        for (const auto& [folder, look] : shared.looks)
            if (!look->done)
                return false;
        return true;
    });
}

bool StandsAsLink(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
#else
    return QFileInfo(path).isSymLink();
#endif
}
