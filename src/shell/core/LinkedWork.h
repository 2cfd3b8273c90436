#pragma once

// Work on what lies through a link of the data folder (a tank's folder on a NAS, "MyFiles" on a synced
// drive): a share that does not answer holds any call that looks there for as long as it stays away,
// a NAS switched off for ever. Such work runs on a thread of its own, which nothing waits for beyond
// a bound: the start goes on at once, and the window that needs the folder is told, within a few
// seconds, that it does not answer. A thread held there ends with the program.

#include <QString>
#include <functional>

// How long a window waits for a folder reached through a link before it says that it does not
// answer: a share that is only slow (waking disks) answers well within it.
inline constexpr int kFolderAnswerMs = 4000;

// Runs `work` on a thread of its own, for the folder or file `path` (a link of the data folder):
// FolderAnswers of that path, or of a folder holding it, waits for it to be over. Lines it journals
// go to the journal of the data folder given now. With `afterEarlier`, the work starts once every
// piece of work started before it is over (it needs what they put in place), however long that is.
void SettleAside(const QString& path, std::function<void()> work, bool afterEarlier = false);

// Whether `folder` answers within `milliseconds`: what SettleAside started for it (or for a path
// under it) is over, and a look at the folder itself comes back. A folder that does not exist
// answers (it can be made); a share that is gone (a dead mount, a lost server) does not. A look still
// held from an earlier call is not started again: it is waited for within the same bound from its
// start, so that a folder known not to answer is told at once.
bool FolderAnswers(const QString& folder, int milliseconds = kFolderAnswerMs);

// Whether every piece of work SettleAside started, and every look FolderAnswers started, is over
// within `milliseconds` (tests: the program itself never waits for them all).
bool SettledAside(int milliseconds);

// Ends the program's process with `code`, once its windows are closed and its files written. A thread
// still at work aside (settling a share's folder) neither holds the end nor meets an object the end
// destroys: the end destroys none.
[[noreturn]] void EndProcess(int code);

// Whether `path` is a symbolic link, told from the link alone, without a look where it leads.
bool StandsAsLink(const QString& path);
