#pragma once

// Work on what lies through a link of the data folder (a tank's folder on a NAS, "MyFiles" on a synced
// drive): a share that does not answer holds any call that looks there for as long as it stays away,
// a NAS switched off for ever. Such work runs on a thread of its own, which nothing waits for beyond
// a bound: the start goes on at once, and the window that needs the folder is told, within a few
// seconds, that it does not answer. A thread held there ends with the program.

#include "shell/files/DoorTypes.h"
#include "shell/files/WaitPainting.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>


// Runs `work` on a thread of its own, for the folder or file `path` (a link of the data folder):
// FolderAnswers of that path, or of a folder holding it, waits for it to be over. Lines it journals
// go to the journal of the data folder given now. With `afterEarlier`, the work starts once every
// piece of work started before it is over (it needs what they put in place), however long that is.
void SettleAside(const QString& path, std::function<void()> work, bool afterEarlier = false);

// The start's settling of what lies through the link `link` of the data folder `dataPath`: a tank's
// folder (`folder`, one level down), or the folder of the file a link names; then the copies noted
// as the program's own there (RemoveOwnCopiesLeft). Made by a helper of its own, and waited for
// within a bound: a share that stops answering midway holds that helper, not this thread.
void SettleThroughLink(const QString& link, const QString& dataPath, bool folder);

// Whether `folder` answers within `milliseconds`: what SettleAside started for it (or for a path
// under it) is over, and a look at the folder itself comes back. A folder that does not exist
// answers (it can be made); a share that is gone (a dead mount, a lost server) does not. A look still
// held from an earlier call is not started again: it is waited for within the same bound from its
// start, so that a folder known not to answer is told at once.
bool FolderAnswers(const QString& folder, int milliseconds = kFolderAnswerMs);

// What FolderAnswers found: answering, or not, and then whether the share said it is gone (a dead
// mount, a lost server), as against one that only did not answer in time (asleep, slow, held).
enum class FolderLook { Answers, Silent, Gone };
FolderLook LookAtFolder(const QString& folder, int milliseconds = kFolderAnswerMs);

// A look at `folder` for what the keeper has just asked (a save in "MyFiles"): no earlier look answers
// for it. A share that answers slowly may still hold a look made before (its helper holding the share's
// one place): that look is waited for, and its silence taken for nothing; then this one is made,
// waiting for the share's place if it must. The whole within `milliseconds` of now, on a thread of
// its own; the looks FolderAnswers starts meanwhile wait for it.
class FreshLook {
public:
    FreshLook(const QString& folder, int milliseconds);
    // Whether it is over within `milliseconds` more, the windows painting meanwhile.
    bool WaitFor(int milliseconds) const;
    bool Over() const;
    // What it found: Silent while it is not over.
    FolderLook Found() const;

private:
    std::shared_ptr<void> look_;
};

// A tool's own file written beside the windows (a link into a share, written at the window's
// closing): once the write is over, however it ended. A share that does not answer within the bound
// ends it as not written, its bytes kept here for the caller to keep and tell.
struct UnlandedWrite {
    QString path;     // the file as the program names it (the link in the data folder)
    QByteArray bytes; // what was to be written, whole
    QString caption;  // the window that wrote it
    // Why it did not land, as the write found it: its share did not answer in time (or is gone), or
    // the system's error number of the call that failed (a full disk, a refusal).
    bool shareAway = true;
    int error = 0;
};

// Writes `bytes` to `path` (a link of the data folder) beside the windows, as WriteFileAtomically
// writes, on SettleAside's terms: the caller goes on at once. A write that does not land (the share
// does not answer within the bound, or refuses it) is journaled under `caption` and joins
// TakeUnlandedWrites; one that lands leaves nothing there. The write itself runs in a process of its
// own (no thread of the program waits in the share's wait): it is over, landed or not, within
// kFolderAnswerMs of its start (a loaded machine adds its own delays to that), so that SettledAside
// with a little more than that bound sees it over.
// `landed`, when given, is called on the write's own thread once it landed.
void WriteAside(const QString& path, const QByteArray& bytes, const QString& caption,
                std::function<void()> landed = {});

// The writes handed aside by WriteAside that did not land, oldest first, taken out of the list: the
// closing, once SettledAside, keeps them in the data folder and tells the keeper.
QList<UnlandedWrite> TakeUnlandedWrites();
// The same, of `path` alone.
QList<UnlandedWrite> TakeUnlandedWritesOf(const QString& path);
// Whether a write WriteAside handed for `path` is still under way.
bool WriteAsideUnderWay(const QString& path);

// Whether every piece of work SettleAside started, and every look FolderAnswers started, is over
// within `milliseconds` (tests: the program itself never waits for them all).
bool SettledAside(int milliseconds);

// Ends the program's process with `code`, once its windows are closed and its files written. A thread
// still at work aside (settling a share's folder) neither holds the end nor meets an object the end
// destroys: the end destroys none.
[[noreturn]] void EndProcess(int code);

// Whether `path` is a symbolic link, told from the link alone, without a look where it leads.
bool StandsAsLink(const QString& path);
