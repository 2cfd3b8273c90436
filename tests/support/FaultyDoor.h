#pragma once

// A door of the tests' own (Files::Door), put in force for its lifetime around the door that was in
// force before it: the calls a test chose, on the paths it chose, meet the fault it chose (a share
// away or gone, a full disk, a refusal, a slow share, a helper that died), and every other call goes
// to the real door untouched. Whatever a caller writes or reads through the door meets it: the
// Files:: calls, and the writer of whole files (WriteFileAtomically), whose helper path is the
// door's too. So a caller's message for each fault is tested without a share or a helper to break.
//
//     FaultyDoor door;
//     door.Fail(tank, FaultyDoor::Fault::Full, FaultyDoor::Writes);  // every write under `tank`
//     door.Fail(log, FaultyDoor::Fault::HelperDead, FaultyDoor::AnyCall, 1); // the next call only
//     QVERIFY(!WriteFileAtomically(tank + "/Data.par", bytes));      // LastWriteError() == ENOSPC
//     QCOMPARE(door.Met(), 1);

#include "shell/files/Door.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

class FaultyDoor final : public Files::Door {
public:
    enum class Fault {
        Away,       // the share does not answer within the bound (ETIMEDOUT)
        Gone,       // the share says it is gone: a dead mount, a lost server (ENOTCONN)
        Full,       // the disk is full (ENOSPC)
        Refused,    // the system refuses the call (EACCES)
        ReadOnly,   // the disk only reads (EROFS)
        Missing,    // nothing stands there (ENOENT)
        Slow,       // the real answer, once the door's delay (SlowBy) has passed
        HelperDead, // the helper doing it ended before it did anything (ECHILD for a write)
        // The helper did the work, then ended before it answered: what it did stands, the caller is
        // told the helper died and learns nothing of what became of a version replaced.
        HelperDeadAfter,
    };
    // The kinds of call, to be or'ed together.
    enum Call : unsigned {
        Looks = 1u << 0,
        Listings = 1u << 1,
        Reads = 1u << 2,
        Writes = 1u << 3,
        FoldersMade = 1u << 4,
        Removals = 1u << 5,
        Renames = 1u << 6, // chosen by either of its names
        TreeRemovals = 1u << 7,
        MadeWritable = 1u << 8,
        HoldsFilesAsked = 1u << 9,
        AnyCall = (1u << 10) - 1,
    };

    // Wraps the door in force and puts itself in force.
    FaultyDoor();
    // Puts back the door it replaced.
    ~FaultyDoor() override;
    FaultyDoor(const FaultyDoor&) = delete;
    FaultyDoor& operator=(const FaultyDoor&) = delete;

    // The calls of `calls` on `path`, or on a path under it, meet `fault`: the next `times` such calls
    // (-1: every one). The rule given last is asked first.
    FaultyDoor& Fail(const QString& path, Fault fault, unsigned calls = AnyCall, int times = -1);
    // The same for the calls `chosen` picks (asked on the calling thread, the door's lock held).
    FaultyDoor& FailWhere(std::function<bool(const QString& path, Call call)> chosen, Fault fault,
                          int times = -1);
    // `path`, and the paths under it, lie away as a share does (LiesAway): a caller that looks first
    // takes them as a share's. Their calls still go to the real door. Until the door is healed or
    // gone, the window thread reaching them beside the door fails the test (ShareGuard.h).
    FaultyDoor& LieAway(const QString& path);
    // How long a Slow call waits (the windows painting meanwhile on the window thread): 1 s unless told.
    FaultyDoor& SlowBy(int milliseconds);
    // No call meets a fault any more.
    void Heal();
    // How many calls met a fault so far.
    int Met() const;

    FileOutcome Look(const QString& path, PathFacts& facts) override;
    FileOutcome List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix) override;
    FileOutcome Read(const QString& path, QByteArray& bytes, int milliseconds, qint64 mostBytes) override;
    FileOutcome Write(const QString& path, const QByteArray& bytes,
                      const Files::WriteOptions& options) override;
    FileOutcome MakeFolder(const QString& folder) override;
    FileOutcome Remove(const QString& path) override;
    FileOutcome Rename(const QString& from, const QString& to) override;
    FileOutcome RemoveTree(const QString& path) override;
    FileOutcome MakeWritable(const QString& path) override;
    FileOutcome HoldsFiles(const QString& folder, bool& holds) override;
    QString LinkLeadsTo(const QString& path) override;
    LinkEnd LinkLeadsNowhere(const QString& path) override;
    bool LiesAway(const QString& path) override;
    bool StandsAsLink(const QString& path) override;

    // The outcome a call of `call` meeting `fault` tells (not Slow nor HelperDeadAfter, which answer
    // with the real door's work).
    static FileOutcome Tells(Fault fault, Call call);

private:
    struct Rule {
        std::function<bool(const QString& path, Call call)> chosen;
        Fault fault;
        int times;
    };
    // The fault the call `call` on `path` (and `to`, a rename's other name) meets, counted; none: false.
    bool Meets(Call call, const QString& path, const QString& to, Fault& fault);
    // `real` made as `fault` lets it: not at all, after the delay, or made then told as a helper's death.
    FileOutcome Made(Call call, Fault fault, const std::function<FileOutcome()>& real);
    void Wait() const;
    struct Forwarding;
    Forwarding Real() const;

    Files::Door* real_;
    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    QStringList away_;
    int met_ = 0;
    int slowMs_ = 1000;
};
