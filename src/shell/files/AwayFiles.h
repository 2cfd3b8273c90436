#pragma once

// The program's file work on a share (a tank's folder, "MyFiles" or a tool's own file linked to a
// NAS, a network mount): a share that stops answering holds whatever asks it in a wait of the
// system's that no signal ends, a kill included, and a share client that answers looks from its cache
// for tens of seconds after its last contact holds the open, the write or the rename that follows.
// A thread of the program held there would keep the program's process from ever ending. So that work
// runs in a small process of its own, started for it (posix_spawn, never a copy of the program),
// holding nothing but its socket to the program and the share's lock: the caller waits for its answer
// within a bound, and one left waiting on the share is left behind; it ends by itself once its call
// comes back. At most one is left waiting per share, whatever the number of starts: a share whose
// lock a helper still holds is told at once as not answering.

#include "shell/files/FilesWire.h"
#include "shell/files/HelperWire.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// How long a window waits for a folder reached through a link before it says that it does not
// answer, and for a file written or read there: a share that is only slow (waking disks) answers
// well within it.
inline constexpr int kFolderAnswerMs = 4000;

// Whether `path` leads to a share: a mount that is not known to be this PC's own disk, as the system's
// table of mounts names them. The local disk is the data folder's mount and every mount on its way up
// to "/" (a home or a data folder that is a mount of its own, at any depth), and any other mount of
// the same device (a bind mount). Every link on the way is followed, each read where it stands, and
// only on the local disk (a link itself answers); nothing is asked on another mount, a share's mount
// point included, wherever it is mounted. A path that reaches a share through two links (a file linked
// to "~/NAS/...", "~/NAS" a link to the share's mount) lies away as surely as one linked there
// straight. Always false in the helper itself, and without a data folder.
bool LiesAway(const QString& path);

// Where a link on the way to a path leads when nothing is there to read or write, and why.
struct LinkEnd {
    enum class Why {
        Missing, // its other side is not there (a NAS not mounted over its empty mount point, a file gone)
        Loop,    // links that lead back to one of themselves: `place` is the link met again
        TooMany, // more links one after another than the system follows for one path (ELOOP)
    };
    QString place; // where it leads, as far as it could be followed; empty when it leads somewhere
    Why why = Why::Missing;
    int links = 0; // for TooMany, the links on the way when all were counted, else 0
    bool isEmpty() const { return place.isEmpty(); }
};

// The link on the way to `path` that leads nowhere (LinkEnd), or an empty one when every link on the
// way leads somewhere, or the path lies away. Whatever is written through a link whose other side is
// missing lands on the local disk, hidden once the NAS mounts over it: nothing is made there without
// the keeper's word; through a loop or too many links the system itself reads and writes nothing.
LinkEnd LinkLeadsNowhere(const QString& path);
// "mène à <place>, qui n'existe pas", "mène à une boucle de liens : …", "mène à <place> par 41 liens à
// la suite, …": what the keeper's messages say of such a link, after the name of what leads there.
QString LinkEndClause(const LinkEnd& end);
// The whole sentence on `named` ("Le fichier Balling.par (<its path>)") whose link leads nowhere: where
// it leads, and why nothing is there.
QString LinkLeadsNowhereText(const QString& named, const LinkEnd& end);
// What follows that sentence before the keeper is asked to make something there anyway: where it would
// land, and that it would be hidden once the missing disk or share is back.
QString LandsHiddenText();

// Where `path` leads, every link on the way followed as LiesAway follows them (up to the first name on
// another mount, the rest as written): the place a keeper is named. Empty in the helper itself, and
// without a data folder.
QString LinkLeadsTo(const QString& path);

// The helper's own start: its work is done where it stands, never handed to a helper again.
void BecomeFilesHelper();
bool IsFilesHelper();

enum class HelperOutcome {
    Answered,     // `result` holds the helper's answer
    NotAnswering, // no answer within the bound, or the share's helper left by an earlier call still waits
    NoHelper,     // no helper could be started (no executable beside the program, no process to be had)
};

// What the caller asks a helper, and answers it while it works: its questions (a test's hook, the
// caller's own check before the file is replaced) come as `ask` calls on the calling thread.
struct HelperRequest {
    std::vector<std::string> arguments; // after the program's name (the look's path)
    bool sendsFields = false;           // a first message of `kind` and `fields` follows the start
    char kind = 0;
    std::vector<std::string> fields;
    std::function<std::vector<std::string>(const HelperWire::Message&)> ask;
    // Whether an answer says the share is gone (a dead mount, a lost server): the calls on that share
    // that waited for this one are then told so at once, as it was.
    std::function<bool(const HelperWire::Message&)> saysGone;
};

// Runs `request` in a new helper `program` ("pelvarion-look", "pelvarion-files") for the share
// `place` lies on, and waits for its result until `milliseconds` pass. The lines it journals are
// journaled by the calling thread as it goes.
HelperOutcome CallHelper(const char* program, const QString& place, const HelperRequest& request,
                         HelperWire::Message& result, int milliseconds);

// After a CallHelper of this thread told NotAnswering: whether it did so because the share is known
// gone (the last answer a helper gave there said so), as against one that never answered in time.
bool LastCallFoundShareGone();
// After a CallHelper of this thread told NotAnswering: whether the helper ended before it answered
// (killed, or out of memory), or gave an answer that does not read, as against one left waiting.
bool LastCallHelperDied();

// How a piece of file work ended, wherever it ran, and the system's error of the call that failed.
enum class FileResult {
    Done,
    Missing,    // no such file or folder (or a name on the way that is no folder)
    Refused,    // the system refuses it (rights, a disk that only reads)
    Away,       // the share did not answer within the bound
    Gone,       // the share says it is gone (a dead mount, a lost server)
    HelperDied, // the helper doing it ended before it answered
    Failed,     // any other failure (a full disk, a disk's own error)
};
struct FileOutcome {
    FileResult result = FileResult::Failed;
    int error = 0;
    bool Done() const { return result == FileResult::Done; }
    // Whether the share was not reached: it did not answer, is gone, or its helper died.
    bool Away() const
    {
        return result == FileResult::Away || result == FileResult::Gone || result == FileResult::HelperDied;
    }
};
// The outcome a call that did (`done`) or did not, with the system's `error`, tells.
FileOutcome OutcomeOf(bool done, int error);

// The files helper's one piece of work `request`, made for the share its path lies on and waited for
// within `milliseconds`; its questions are answered by `ask` on the calling thread. An answer that
// does not read counts as none (NotAnswering, the helper taken as dead).
HelperOutcome AskFilesHelper(const FilesRequest& request, FilesAnswer& answer, int milliseconds,
                             const std::function<bool(const FilesQuestion&)>& ask = {});

// `request` made in a files helper within the bound when its path lies away (LiesAway), else by `here`
// in the calling thread (also when no helper can be had): `here` fills `answer` (its `error` with
// the system's) and returns whether the work was done.
FileOutcome AwayOrHere(const FilesRequest& request, FilesAnswer& answer,
                       const std::function<bool(FilesAnswer&)>& here, int milliseconds = kFolderAnswerMs);

// The helpers are looked for beside the program, where its installation puts them. Without them the
// program does their work in its own threads (a share that never answers may then hold the program):
// the start journals which are missing, and the keeper is told through `tell` (with the words to
// show) the first time a share meets one.
void JournalMissingHelpers();
void SetMissingHelperTeller(std::function<void(const QString& text)> tell);
// Tests: the folder the helpers are found in (the build's).
void SetHelperFolderForTests(const QString& folder);

// Whether the calling thread is the windows' own.
bool OnWindowThread();
// While the window thread waits (for a helper, a look, a write aside), the windows paint: what they
// were asked to draw, and what the system asks to be drawn again (a window uncovered), is drawn. The
// keeper's clicks and keys, the timers and the sockets wait for the end of the wait, so that nothing
// else starts meanwhile; a wait met during that painting does not paint again. Nothing on another
// thread. The waits below paint once they last a quarter of a second (a wait on the local disk ends
// before).
void LetWindowsPaint();
// Told on the window thread at each turn of a wait's painting (the keyboard's rule installs it): the
// keeper's keys and clicks given meanwhile wait in the window system's queue, and a box that comes
// before the keeper's action ends must not take them.
void SetWaitWatcher(std::function<void()> watcher);
// `changed.wait_until(lock, deadline, done)`, the windows painting meanwhile on the window thread
// (`lock` given up while they do).
bool WaitPainting(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                  std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);

// The number of helpers this process started that have not ended yet (tests).
int HelpersAlive();

// The readings themselves, in the calling thread, as a helper makes them: false when they fail, with
// the system's error in `error` (0 for a folder that holds no file).
bool ReadWholeFileHere(const QString& path, QByteArray& bytes, int& error);
bool FolderHoldsFilesHere(const QString& folder, int& error);
// Making the folder `folder` and those above it that are missing, the same way.
bool MakeFolderPathHere(const QString& folder, int& error);

// The whole of the file `path`, read in a helper within the bound when it lies away (LiesAway), else
// here. False when it cannot be read; `away` then says whether the share did not answer (or is
// gone), as against a file missing or refused, and `missing` whether there is no such file.
bool ReadWholeFile(const QString& path, QByteArray& bytes, bool* away = nullptr, bool* missing = nullptr);
// Whether the folder `folder` holds any file, listed in a helper within the bound when it lies away
// (a share's client may answer a look from its cache and hold the listing). False when it holds none
// or cannot be listed; `away` then says whether the share did not answer.
bool FolderHoldsFiles(const QString& folder, bool* away = nullptr);
// Makes the folder `folder` and those above it that are missing, as QDir::mkpath, in a helper within
// the bound when it lies away.
bool MakeFolderPath(const QString& folder, bool* away = nullptr);
