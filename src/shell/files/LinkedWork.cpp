#include "LinkedWork.h"

#include "AtomicWrite.h"
#include "AwayFiles.h"
#include "Door.h"
#include "FilesWire.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Work {
    QString path;
    Clock::time_point started = Clock::now();
    bool done = false;
    bool answered = false; // a look: the folder came back
    bool gone = false;     // a look: the share said it is gone
};

// Shared with the threads, which may outlive every caller: held by pointer, never destroyed while
// one of them can still reach it.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<Work>> settling;
    std::map<QString, std::shared_ptr<Work>> looks;
    QList<UnlandedWrite> unlanded;
};

Registry& Shared()
{
    static auto* registry = new Registry;
    return *registry;
}

void Finish(const std::shared_ptr<Work>& work, bool answered, bool gone = false)
{
    Registry& shared = Shared();
    {
        const std::lock_guard lock(shared.mutex);
        work->done = true;
        work->answered = answered;
        work->gone = gone;
    }
    shared.changed.notify_all();
}

bool Under(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// Whether a look at `folder`, or a dialog's listing of it, meets what lies through the link `link`:
// it is the link, or the folder that holds it (a listing looks where each entry leads). A folder
// further up holds the link only in a folder of its own, which its listing does not look into: the
// keeper's home, a few levels above a link of the data folder, answers however long the share behind
// that link takes.
bool Meets(const QString& folder, const QString& link)
{
    return link == folder || (Under(link, folder) && QFileInfo(link).path() == folder);
}

// What a look at `path` found within the bound (HelperWire::LookThrough): the folder there or
// that can be made there, the share gone, or nothing in time.
//
// The look is made by a process of its own, pelvarion-look (AwayFiles.h): a share whose server takes
// a request and never answers (a NAS switched off behind a network mount that waits) holds the caller
// in a wait of the system's that no signal ends, a kill included; a thread of the program's held there
// would keep the program's own process from ever ending. That process is a small program of its own,
// not a copy of this one, holding nothing of it; left waiting on the share, it ends by itself once the
// share answers or goes, and a share it still waits on is told at once as not answering.
FolderLook LookAt(const QString& path, int milliseconds = kFolderAnswerMs, bool afresh = false)
{
    HelperRequest request;
    request.asksAfresh = afresh;
    request.arguments = {QFile::encodeName(path).toStdString()};
    request.changesNothing = true;
    request.saysGone = [](const HelperWire::Message& answer) {
        bool answers = false;
        return !HelperWire::DecodeLookAnswer(answer, answers) || !answers;
    };
    HelperWire::Message result;
    switch (CallHelper("pelvarion-look", path, request, result, milliseconds)) {
    case HelperOutcome::Answered: {
        bool answers = false;
        return HelperWire::DecodeLookAnswer(result, answers) && answers ? FolderLook::Answers
                                                                        : FolderLook::Gone;
    }
    case HelperOutcome::NotAnswering: return LastCallFoundShareGone() ? FolderLook::Gone : FolderLook::Silent;
    case HelperOutcome::NoHelper: break;
    }
    // No helper to be had (its executable missing beside the program): the look is made here, and a
    // share that never answers holds this thread.
    return HelperWire::LookThrough(QFile::encodeName(path).toStdString()) == HelperWire::Look::Answers
               ? FolderLook::Answers
               : FolderLook::Gone;
}

bool LookAnswers(const QString& path)
{
    return LookAt(path) == FolderLook::Answers;
}

} // namespace

namespace {

void StartAside(const QString& path, std::function<void()> work, bool afterEarlier, bool lookFirst)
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
    std::thread([entry, earlier, journal, lookFirst, work = std::move(work)] {
        if (!earlier.empty()) {
            Registry& shared = Shared();
            std::unique_lock lock(shared.mutex);
            shared.changed.wait(lock, [&earlier] {
                return std::all_of(earlier.begin(), earlier.end(),
                                   [](const std::shared_ptr<Work>& w) { return w->done; });
            });
        }
        // Nothing in this thread asks the share before a look made elsewhere has come back from it
        // (LookAnswers). A share that is gone leaves the work for the next start.
        if (lookFirst && !entry->path.isEmpty() && !LookAnswers(entry->path)) {
            Finish(entry, false);
            return;
        }
        JournalThisThreadTo(journal);
        work();
        Finish(entry, true);
    }).detach();
}

} // namespace

void SettleAside(const QString& path, std::function<void()> work, bool afterEarlier)
{
    StartAside(path, std::move(work), afterEarlier, true);
}

void WriteAside(const QString& path, const QByteArray& bytes, const QString& caption,
                std::function<void()> landed)
{
    // No look first: the write is bounded itself, and a look would only double the wait.
    StartAside(path, [path, bytes, caption, landed = std::move(landed)] {
        Files::WriteOptions options;
        options.notesLanded = bool(landed);
        if (Files::Write(path, bytes, options).Done()) {
            if (landed)
                landed();
            return;
        }
        // Asked of this thread's write before anything else writes here.
        const bool shareAway = LastWriteMetShareAway();
        const int error = LastWriteError();
        LogEntry(caption, QString(), QStringLiteral("Fichier de paramètres non écrit : ") + path);
        Registry& shared = Shared();
        const std::lock_guard lock(shared.mutex);
        shared.unlanded.append(UnlandedWrite{path, bytes, caption, shareAway, error});
    }, false, false);
}

void SettleThroughLink(const QString& link, const QString& dataPath, bool folder)
{
    FilesRequest request;
    request.kind = FilesRequest::Kind::Settle;
    request.path = link;
    request.dataPath = dataPath;
    request.settlesFolder = folder;
    FilesAnswer answer;
    // The settling of a share with many files may take longer than a look: waited for longer, and
    // a helper given up on goes on settling by itself.
    if (const HelperOutcome outcome = AskFilesHelper(request, answer, 4 * kFolderAnswerMs);
        outcome != HelperOutcome::NoHelper) {
        if (outcome == HelperOutcome::Answered)
            NoteCopiesKeptAtStart(answer.keptAlso);
        return;
    }
    if (folder)
        RemoveWriteLeftoversThroughLink(link, 1);
    else
        SettleWritesThroughLink(link);
    RemoveOwnCopiesLeft(dataPath, link);
}

QList<UnlandedWrite> TakeUnlandedWrites()
{
    Registry& shared = Shared();
    const std::lock_guard lock(shared.mutex);
    return std::exchange(shared.unlanded, {});
}

QList<UnlandedWrite> TakeUnlandedWritesOf(const QString& path)
{
    Registry& shared = Shared();
    const std::lock_guard lock(shared.mutex);
    QList<UnlandedWrite> taken;
    for (qsizetype i = 0; i < shared.unlanded.size();)
        if (shared.unlanded.at(i).path == path)
            taken << shared.unlanded.takeAt(i);
        else
            ++i;
    return taken;
}

bool WriteAsideUnderWay(const QString& path)
{
    Registry& shared = Shared();
    const std::lock_guard lock(shared.mutex);
    return std::any_of(shared.settling.begin(), shared.settling.end(),
                       [&path](const std::shared_ptr<Work>& work) { return !work->done && work->path == path; });
}

FolderLook LookAtFolder(const QString& folder, int milliseconds)
{
    Registry& shared = Shared();
    const auto wait = std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(shared.mutex);
    const Clock::time_point deadline = Clock::now() + wait;
    // Work still under way for the folder: waited for within the bound from its own start, as a look.
    const std::vector<std::shared_ptr<Work>> settling = shared.settling;
    for (const auto& work : settling)
        if (!work->path.isEmpty() && Meets(folder, work->path) &&
            !WaitPainting(lock, shared.changed, std::min(deadline, work->started + wait),
                          [&] { return work->done; }))
            return FolderLook::Silent;
    std::shared_ptr<Work> look = shared.looks[folder];
    if (!look || look->done) {
        look = std::make_shared<Work>();
        look->path = folder;
        shared.looks[folder] = look;
        std::thread([look] {
            const FolderLook found = LookAt(look->path);
            Finish(look, found == FolderLook::Answers, found == FolderLook::Gone);
        }).detach();
    }
    const Clock::time_point lookDeadline = std::min(deadline, look->started + wait);
    if (!WaitPainting(lock, shared.changed, lookDeadline, [&] { return look->done; }))
        return FolderLook::Silent;
    return look->answered ? FolderLook::Answers : look->gone ? FolderLook::Gone : FolderLook::Silent;
}

bool FolderAnswers(const QString& folder, int milliseconds)
{
    return LookAtFolder(folder, milliseconds) == FolderLook::Answers;
}

FreshLook::FreshLook(const QString& folder, int milliseconds)
{
    auto look = std::make_shared<Work>();
    look->path = folder;
    std::shared_ptr<Work> earlier;
    Registry& shared = Shared();
    {
        const std::lock_guard lock(shared.mutex);
        earlier = shared.looks[folder];
        if (earlier && earlier->done)
            earlier.reset();
        // The looks asked for meanwhile wait for this one.
        shared.looks[folder] = look;
    }
    const Clock::time_point deadline = look->started + std::chrono::milliseconds(milliseconds);
    std::thread([look, earlier, deadline] {
        Registry& shared = Shared();
        {
            // What SettleAside started there comes first, as for FolderAnswers; then an earlier look,
            // whose helper holds the share's one place.
            std::unique_lock lock(shared.mutex);
            std::vector<std::shared_ptr<Work>> before;
            for (const auto& work : shared.settling)
                if (!work->path.isEmpty() && Meets(look->path, work->path))
                    before.push_back(work);
            if (earlier)
                before.push_back(earlier);
            for (const auto& work : before)
                if (!shared.changed.wait_until(lock, deadline, [&work] { return work->done; })) {
                    lock.unlock();
                    Finish(look, false);
                    return;
                }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const FolderLook found = left.count() > 0 ? LookAt(look->path, int(left.count()), true) : FolderLook::Silent;
        Finish(look, found == FolderLook::Answers, found == FolderLook::Gone);
    }).detach();
    look_ = look;
}

bool FreshLook::WaitFor(int milliseconds) const
{
    const auto look = std::static_pointer_cast<Work>(look_);
    Registry& shared = Shared();
    std::unique_lock lock(shared.mutex);
    return WaitPainting(lock, shared.changed, Clock::now() + std::chrono::milliseconds(milliseconds),
                        [&look] { return look->done; });
}

FolderLook FreshLook::Found() const
{
    const auto look = std::static_pointer_cast<Work>(look_);
    Registry& shared = Shared();
    const std::lock_guard lock(shared.mutex);
    return !look->done ? FolderLook::Silent
           : look->answered ? FolderLook::Answers
           : look->gone     ? FolderLook::Gone
                            : FolderLook::Silent;
}

bool FreshLook::Over() const
{
    const auto look = std::static_pointer_cast<Work>(look_);
    Registry& shared = Shared();
    const std::lock_guard lock(shared.mutex);
    return look->done;
}

bool SettledAside(int milliseconds)
{
    Registry& shared = Shared();
    std::unique_lock lock(shared.mutex);
    return WaitPainting(lock, shared.changed, Clock::now() + std::chrono::milliseconds(milliseconds), [&] {
        for (const auto& work : shared.settling)
            if (!work->done)
                return false;
        for (const auto& [folder, look] : shared.looks)
            if (!look->done)
                return false;
        return true;
    });
}

void EndProcess(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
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
