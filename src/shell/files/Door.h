#pragma once

// The one door of the program's file work on the keeper's files (the data folder, a link in it, where
// such a link leads): a look, a listing, a read, a write, a folder made, a removal, a rename, where a
// link leads and whether a path lies away. The door decides where each call runs: in a files helper
// within the bound for whatever may reach a share (LiesAway), so that a share that does not answer
// holds that helper and never a thread of the program's; in the calling thread for what is known
// local. Each call tells how it ended (FileOutcome: done, missing, refused, the share away or gone,
// the helper dead) with the system's error. No other file of the program calls the system's file
// classes on such a path (scripts/check-door names any call beside the door).
//
// The door is one class (Files::Door) with three kinds in the program: one that works in the calling
// thread, one that hands every call to a files helper, and the one in force, which routes each call
// to one of them by its path. A test puts a door of its own in force (tests/support/FaultyDoor.h)
// around the real one, to meet a share away, a full disk or a dead helper on the paths it chooses.
// The free functions below are the callers' spelling: each asks the door in force.

#include "shell/files/AtomicWrite.h"
#include "shell/files/DoorTypes.h"
#include "shell/files/FileSentences.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>

namespace Files {

struct WriteOptions {
    // Asked before the new file takes the name; false leaves the file as it stood.
    std::function<bool()> beforeCommit;
    // The version replaced set aside (WriteFileAtomically's `replaced`).
    ReplacedVersion* replaced = nullptr;
    // A file the program fetches again whenever it is lost (a catalogue from the server): written
    // without the wait for the disk (WriteRefetchableFileAtomically).
    bool refetchable = false;
    // A tool's own file, whose landing the caller notes in the order of the keeper's words
    // (NoteLandedWord): a files helper whose program ended before it landed notes it itself, or a
    // word kept for it earlier would come back over it.
    bool notesLanded = false;
};

// Every call that touches the keeper's files, each telling its end with one FileOutcome. A door may
// be asked from any thread at once.
class Door {
public:
    virtual ~Door() = default;

    virtual FileOutcome Look(const QString& path, PathFacts& facts) = 0;
    virtual FileOutcome List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix) = 0;
    // Within `milliseconds` where it runs in a helper; no more than `mostBytes` read (EFBIG).
    virtual FileOutcome Read(const QString& path, QByteArray& bytes, int milliseconds, qint64 mostBytes) = 0;
    virtual FileOutcome Write(const QString& path, const QByteArray& bytes, const WriteOptions& options) = 0;
    virtual FileOutcome MakeFolder(const QString& folder) = 0;
    virtual FileOutcome Remove(const QString& path) = 0;
    virtual FileOutcome Rename(const QString& from, const QString& to) = 0;
    virtual FileOutcome RemoveTree(const QString& path) = 0;
    virtual FileOutcome MakeWritable(const QString& path) = 0;
    // Whether the folder holds a file the keeper saved (`holds`), when it could be listed.
    virtual FileOutcome HoldsFiles(const QString& folder, bool& holds) = 0;

    // Where `path` leads, and the link on the way that leads nowhere: told from the local disk alone,
    // never asked of a share (MountTable.h).
    virtual QString LinkLeadsTo(const QString& path) = 0;
    virtual LinkEnd LinkLeadsNowhere(const QString& path) = 0;
    // Whether `path` may reach a share: what the door in force hands to a helper.
    virtual bool LiesAway(const QString& path) = 0;
    // Whether `path` is a symbolic link, told from the link alone, without a look where it leads.
    virtual bool StandsAsLink(const QString& path) = 0;
};

// The work in the calling thread, whatever the path (what a files helper does itself).
Door& HereDoor();
// The work in a files helper, within the bound, whatever the path; in the calling thread when no
// helper can be had (none beside the program, no process to be had).
Door& HelperDoor();
// The program's own: a path that lies away goes to HelperDoor, any other to HereDoor.
Door& RoutingDoor();

// The door every call below asks: RoutingDoor unless another was put in force.
Door& InForce();
// Puts `door` in force (nullptr: RoutingDoor) and returns the one it replaces. Calls under way finish
// on the door they started on; `door` must outlive every call made while it is in force.
Door* PutInForce(Door* door);
// Puts `back` in force in place of `door`, then waits, up to `bound`, for the calls still under way
// through `door` (work given up on, on a thread of its own, may still be inside it): true once none
// is, and `door` may go.
bool TakeOutOfForce(Door* door, Door* back, std::chrono::milliseconds bound);

// What stands at `path`: `facts` says whether anything does (through its links), of what kind, its
// size and its time, and whether `path` itself is a link.
FileOutcome Look(const QString& path, PathFacts& facts);
// Whether a file or a folder stands at `path` (through its links), as Look finds it: false when
// nothing does, or the share does not answer.
bool Exists(const QString& path);

// The names in the folder `folder` (those ending in `suffix`, in any case, when one is given), each
// with its kind as the folder tells it: a link is listed as a link, and no listing looks where it
// leads (a link to a share that does not answer holds nothing). Hidden names are listed too.
FileOutcome List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix = {});

// The whole of the file `path`. A file that may take longer than a look (a photograph on a share that
// answers slowly) is given a bound of its own. Only a regular file is read: a pipe, a device or a
// socket fails at once, Failed with kNotRegularPipe, kNotRegularDevice or kNotRegularSocket (nothing
// waits for a pipe's writer, nothing reads /dev/zero); a folder fails as Failed, with no error. The
// read stops once it has read more than `mostBytes`, whatever size the file announced: Failed, EFBIG.
FileOutcome Read(const QString& path, QByteArray& bytes, int milliseconds = kFolderAnswerMs,
                 qint64 mostBytes = kMostReadBytes);

// Reads the file `path` through `read`, given it as a device. Where the file lies on the local disk,
// the device is the file itself, opened here, so that `read` reads only what it needs of it: a file
// larger than anything it may hold is refused having read its start. Where it may reach a share, the
// file is read whole in a helper within `milliseconds`, and the device holds those bytes: no thread
// of the program waits on the share beyond the bound. Either way no more than `mostBytes` (-1: the
// reads' own bound, kMostReadBytes) is ever read: a file announced larger ends as Failed, EFBIG,
// unread, and the device reads as ended past the bound, a file that held more (grown meanwhile, or
// that announced no size) then ending as Failed, EFBIG. Only a regular file is read, as Read reads
// one; a folder ends as Failed, EISDIR.
FileOutcome ReadThrough(const QString& path, const std::function<void(QIODevice& file)>& read,
                        int milliseconds = kFolderAnswerMs, qint64 mostBytes = -1);

// Writes `bytes` as the whole of `path`, as the writer of whole files writes (AtomicWrite.h).
FileOutcome Write(const QString& path, const QByteArray& bytes, const WriteOptions& options = {});

// Makes the folder `folder` and those above it that are missing.
FileOutcome MakeFolder(const QString& folder);

// Removes the file `path` (a link under that name: the link, never what it leads to). A folder is
// never removed.
FileOutcome Remove(const QString& path);

// Gives `from` (a file, a folder, a link itself) the name `to`, in a helper when either name may
// reach a share. A file that cannot take a name on another disk is written there whole, then removed
// where it stood (a folder is not: the rename is refused, EXDEV). An existing `to` is replaced, as
// the system replaces it.
FileOutcome Rename(const QString& from, const QString& to);

// Removes `path` with all it holds; a link under that name is removed itself, never what it leads
// to, and no link inside is followed. Done when nothing stands there any more (nor stood).
FileOutcome RemoveTree(const QString& path);

// Lets the owner of the file `path` (through its links) read and write it, its other rights kept.
FileOutcome MakeWritable(const QString& path);

// Whether the folder `folder` holds any file the keeper saved (hidden names and the leftovers of the
// program's own writes are none; a folder in it is none): `holds`, once the folder could be listed.
FileOutcome HoldsFiles(const QString& folder, bool& holds);

// Where `path` leads, every link on the way followed (the place a keeper is named); the link on the
// way that leads nowhere (an empty LinkEnd when every link leads somewhere); whether `path` may reach
// a share; whether `path` itself is a symbolic link. Empty, or false, in a files helper.
QString LinkLeadsTo(const QString& path);
LinkEnd LinkLeadsNowhere(const QString& path);
bool LiesAway(const QString& path);
bool StandsAsLink(const QString& path);

} // namespace Files
