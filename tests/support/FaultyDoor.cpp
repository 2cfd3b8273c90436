/*
 * Puts itself in force as the program's file door and passes calls on to the door that was in
 * force before, unless a rule picks the call out by its path and kind. A call that can fail asks
 * Meets() first: without a match it goes straight to the real door, with one Made() decides
 * whether the real work runs and what the caller is told. Rules, away folders, the delay and the
 * count share one mutex, released before a call is forwarded or a wait begins.
 */
#include "FaultyDoor.h"

#include "shell/files/WaitPainting.h"
#include "support/ShareGuard.h"

#include <QDir>
#include <chrono>
#include <thread>

#include <cerrno>

namespace {

// Compares cleaned text only, by whole folder names: "/nas/log" covers "/nas/log/a" but not
// "/nas/logs". The root keeps its own slash, as adding another would give "//", which no cleaned
// path starts with.
bool Under(const QString& path, const QString& prefix)
{
    const QString clean = QDir::cleanPath(path);
    const QString top = QDir::cleanPath(prefix);
    return clean == top || clean.startsWith(top == QStringLiteral("/") ? top : top + u'/');
}

} // namespace

// The real door in force before this one, for a call forwarded to it: the folders this door says lie
// away are local, so the real door works on them on the calling thread, which is the door's own work
// and no call beside it (ShareGuard::DoorsOwnWork, for as long as the call's full expression lasts).
struct FaultyDoor::Forwarding {
    ShareGuard::DoorsOwnWork own;
    Files::Door* door;
    Files::Door* operator->() const { return door; }
};

FaultyDoor::Forwarding FaultyDoor::Real() const
{
    return Forwarding{{}, real_};
}

// The door in force is noted before this one replaces it; the other way round, Real() would lead
// back here and never end.
FaultyDoor::FaultyDoor() : real_(&Files::InForce())
{
    Files::PutInForce(this);
}

FaultyDoor::~FaultyDoor()
{
    // Work the program gave up on may still be inside this door, on a thread of its own: the door
    // outlives it rather than crash it.
    if (!Files::TakeOutOfForce(this, real_, std::chrono::seconds(60)))
        qFatal("A call through a test's door outlived its test by a minute");
    for (const QString& away : std::as_const(away_))
        ShareGuard::Unregister(away);
}

// `calls` is a mask of Call bits, so one rule can cover several kinds of call, on `path` itself
// and on what lies below it.
FaultyDoor& FaultyDoor::Fail(const QString& path, Fault fault, unsigned calls, int times)
{
    return FailWhere(
        [path, calls](const QString& on, Call call) { return (calls & call) && Under(on, path); }, fault,
        times);
}

FaultyDoor& FaultyDoor::FailWhere(std::function<bool(const QString& path, Call call)> chosen, Fault fault,
                                  int times)
{
    const std::lock_guard lock(mutex_);
    // The newest rule goes first and so wins: after Away on "/nas" for good, Full once on
    // "/nas/log" gives one Full there, then Away again.
    rules_.insert(rules_.begin(), Rule{std::move(chosen), fault, times});
    return *this;
}

FaultyDoor& FaultyDoor::LieAway(const QString& path)
{
    ShareGuard::Register(path, ShareGuard::Kind::Pretend);
    const std::lock_guard lock(mutex_);
    away_ << path;
    return *this;
}

FaultyDoor& FaultyDoor::SlowBy(int milliseconds)
{
    const std::lock_guard lock(mutex_);
    slowMs_ = milliseconds;
    return *this;
}

// Drops the rules and the away folders only: the door stays in force, and the delay and the count
// of calls met are kept.
void FaultyDoor::Heal()
{
    const std::lock_guard lock(mutex_);
    rules_.clear();
    for (const QString& away : std::as_const(away_))
        ShareGuard::Unregister(away);
    away_.clear();
}

int FaultyDoor::Met() const
{
    const std::lock_guard lock(mutex_);
    return met_;
}

FileOutcome FaultyDoor::Tells(Fault fault, Call call)
{
    switch (fault) {
    case Fault::Away: return {FileResult::Away, ETIMEDOUT};
    case Fault::Gone: return {FileResult::Gone, ENOTCONN};
    case Fault::Full: return {FileResult::Failed, ENOSPC};
    case Fault::Refused: return {FileResult::Refused, EACCES};
    case Fault::ReadOnly: return {FileResult::Refused, EROFS};
    case Fault::Missing: return {FileResult::Missing, ENOENT};
    // As the real door tells it: a write's helper death carries the writer's ECHILD.
    case Fault::HelperDead:
    case Fault::HelperDeadAfter: return {FileResult::HelperDied, call == Writes ? ECHILD : 0};
    case Fault::Slow: break;
    }
    return {FileResult::Done, 0};
}

// The first matching rule takes the call, and `fault` is set only then. A rename matches by either
// end but counts once. `chosen` runs with the mutex held, so it must not call back into this door.
bool FaultyDoor::Meets(Call call, const QString& path, const QString& to, Fault& fault)
{
    const std::lock_guard lock(mutex_);
    for (Rule& rule : rules_) {
        // A rule at 0 is spent and passed over, while a negative count never runs down. With times
        // = 2, two calls bring it to 0 and the third falls to an older rule or to the real door.
        if (rule.times == 0 || !(rule.chosen(path, call) || (!to.isEmpty() && rule.chosen(to, call))))
            continue;
        if (rule.times > 0)
            --rule.times;
        ++met_;
        fault = rule.fault;
        return true;
    }
    return false;
}

// The delay is copied out first, so other threads can use the door during the wait. It applies
// only to calls that meet Fault::Slow; SlowBy() alone slows nothing.
void FaultyDoor::Wait() const
{
    int milliseconds = 0;
    {
        const std::lock_guard lock(mutex_);
        milliseconds = slowMs_;
    }
    // A slow share holds the caller as the real door's wait does: the windows paint meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        LetWindowsPaint();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

// HelperDeadAfter does the real work and throws its outcome away, so the disk may have changed
// although the caller hears of a death. HelperDead and the plain failures never reach the real
// door.
FileOutcome FaultyDoor::Made(Call call, Fault fault, const std::function<FileOutcome()>& real)
{
    switch (fault) {
    case Fault::Slow: Wait(); return real();
    case Fault::HelperDeadAfter: real(); return Tells(fault, call);
    default: return Tells(fault, call);
    }
}

FileOutcome FaultyDoor::Look(const QString& path, PathFacts& facts)
{
    Fault fault{};
    if (!Meets(Call::Looks, path, {}, fault))
        return Real()->Look(path, facts);
    facts = PathFacts();
    // The real door fills a local, handed over only on success: after HelperDeadAfter the caller
    // must not see what the lost helper found. List(), Read() and HoldsFiles() do the same.
    PathFacts found;
    const FileOutcome outcome = Made(Call::Looks, fault, [&] { return Real()->Look(path, found); });
    if (outcome.Done())
        facts = found;
    return outcome;
}

FileOutcome FaultyDoor::List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix)
{
    Fault fault{};
    if (!Meets(Call::Listings, folder, {}, fault))
        return Real()->List(folder, entries, suffix);
    entries.clear();
    QList<FolderEntry> found;
    const FileOutcome outcome =
        Made(Call::Listings, fault, [&] { return Real()->List(folder, found, suffix); });
    if (outcome.Done())
        entries = found;
    return outcome;
}

FileOutcome FaultyDoor::Read(const QString& path, QByteArray& bytes, int milliseconds, qint64 mostBytes)
{
    Fault fault{};
    if (!Meets(Call::Reads, path, {}, fault))
        return Real()->Read(path, bytes, milliseconds, mostBytes);
    bytes.clear();
    QByteArray found;
    // A slow read waits before the real one starts, with `milliseconds` passed on unchanged, so
    // the delay comes on top of that bound.
    const FileOutcome outcome =
        Made(Call::Reads, fault, [&] { return Real()->Read(path, found, milliseconds, mostBytes); });
    if (outcome.Done())
        bytes = found;
    return outcome;
}

FileOutcome FaultyDoor::Write(const QString& path, const QByteArray& bytes,
                              const Files::WriteOptions& options)
{
    Fault fault{};
    if (!Meets(Call::Writes, path, {}, fault))
        return Real()->Write(path, bytes, options);
    // A helper that died never told what became of the version replaced: the caller's record of it
    // stays as it gave it.
    const ReplacedVersion given = options.replaced ? *options.replaced : ReplacedVersion();
    const FileOutcome outcome =
        Made(Call::Writes, fault, [&] { return Real()->Write(path, bytes, options); });
    // Only this fault puts the record back: after a slow write the real door's own account of the
    // replaced version stands.
    if (fault == Fault::HelperDeadAfter && options.replaced)
        *options.replaced = given;
    return outcome;
}

FileOutcome FaultyDoor::MakeFolder(const QString& folder)
{
    Fault fault{};
    if (!Meets(Call::FoldersMade, folder, {}, fault))
        return Real()->MakeFolder(folder);
    return Made(Call::FoldersMade, fault, [&] { return Real()->MakeFolder(folder); });
}

FileOutcome FaultyDoor::Remove(const QString& path)
{
    Fault fault{};
    if (!Meets(Call::Removals, path, {}, fault))
        return Real()->Remove(path);
    return Made(Call::Removals, fault, [&] { return Real()->Remove(path); });
}

FileOutcome FaultyDoor::Rename(const QString& from, const QString& to)
{
    Fault fault{};
    if (!Meets(Call::Renames, from, to, fault))
        return Real()->Rename(from, to);
    return Made(Call::Renames, fault, [&] { return Real()->Rename(from, to); });
}

// Rules are asked about the top folder alone: one made by Fail() for "/nas/a/b" is not met when
// "/nas/a" is removed with all it holds.
FileOutcome FaultyDoor::RemoveTree(const QString& path)
{
    Fault fault{};
    if (!Meets(Call::TreeRemovals, path, {}, fault))
        return Real()->RemoveTree(path);
    return Made(Call::TreeRemovals, fault, [&] { return Real()->RemoveTree(path); });
}

FileOutcome FaultyDoor::MakeWritable(const QString& path)
{
    Fault fault{};
    if (!Meets(Call::MadeWritable, path, {}, fault))
        return Real()->MakeWritable(path);
    return Made(Call::MadeWritable, fault, [&] { return Real()->MakeWritable(path); });
}

FileOutcome FaultyDoor::HoldsFiles(const QString& folder, bool& holds)
{
    Fault fault{};
    if (!Meets(Call::HoldsFilesAsked, folder, {}, fault))
        return Real()->HoldsFiles(folder, holds);
    // False here also stands for "not known", so the outcome must be read before `holds`.
    holds = false;
    bool found = false;
    const FileOutcome outcome =
        Made(Call::HoldsFilesAsked, fault, [&] { return Real()->HoldsFiles(folder, found); });
    if (outcome.Done())
        holds = found;
    return outcome;
}

// Questions about links consult no rule: they get the real answer even under a path set to fail,
// and do not add to Met().
QString FaultyDoor::LinkLeadsTo(const QString& path)
{
    return Real()->LinkLeadsTo(path);
}

LinkEnd FaultyDoor::LinkLeadsNowhere(const QString& path)
{
    return Real()->LinkLeadsNowhere(path);
}

// Only LieAway() makes a path lie away here; a rule with Fault::Away fails the calls but leaves
// this answer to the real door.
bool FaultyDoor::LiesAway(const QString& path)
{
    {
        const std::lock_guard lock(mutex_);
        for (const QString& away : away_)
            if (Under(path, away))
                return true;
    }
    return Real()->LiesAway(path);
}

bool FaultyDoor::StandsAsLink(const QString& path)
{
    return Real()->StandsAsLink(path);
}
