#pragma once

// What a caller of the door (Door.h) is told of the keeper's files: what a look found, what a listing
// holds, how a call ended, and where a link on the way leads when nothing is there. Plain values: no
// call of the door and nothing of its helpers' wire.

#include <QList>
#include <QString>
#include <QtGlobal>

// How long a window waits for a folder reached through a link before it says that it does not
// answer, and how long a file written or read there may go without a word from its share: a share
// that is only slow (waking disks) answers well within it. A large file read steadily takes as long
// as it takes (HelperBeat.h); a share that sends nothing for this long is away.
inline constexpr int kFolderAnswerMs = 4000;

// The most bytes a whole read of one of the keeper's files takes in, unless its caller knows better
// (a photograph, Photo::kMostPhotoFileBytes): the largest file the program writes (a Log Book tank of
// 20 000 records, a few megabytes) stays far under it. A read stops once it has read more, whatever
// size the file announced (a file that grows while it is read, one of /proc that tells none).
inline constexpr qint64 kMostReadBytes = qint64(256) << 20;

// The error a read tells of what is no regular file, by its kind, refused at once: a named pipe (no
// writer holds the open, an endless one fills the memory), a device (/dev/zero never ends), a socket.
// Above every error number of the system's, so that none is taken for another.
inline constexpr int kNotRegularPipe = 4001;
inline constexpr int kNotRegularDevice = 4002;
inline constexpr int kNotRegularSocket = 4003;
inline constexpr bool IsNotRegularError(int error)
{
    return error == kNotRegularPipe || error == kNotRegularDevice || error == kNotRegularSocket;
}

// What a listing tells of each name, read from the folder itself (its d_type, or lstat where the
// file system does not say): a link is a link, never where it leads.
enum class EntryKind { File, Folder, Link, Other };

struct FolderEntry {
    QString name;
    EntryKind kind = EntryKind::Other;
    bool operator==(const FolderEntry&) const = default;
};

// What a look at a path found: what stands there (through its links), and whether the path itself
// is a link. `exists` false: nothing, or a link that leads nowhere (`link` then true).
struct PathFacts {
    bool exists = false;
    bool link = false;
    EntryKind kind = EntryKind::Other;
    qint64 size = 0;
    qint64 modifiedMs = 0;    // since the epoch, UTC
    bool ownerWrites = false; // its owner may write it (as its rights say, whoever asks)
    bool operator==(const PathFacts&) const = default;
};

// How a piece of file work ended, wherever it ran, and the system's error of the call that failed.
enum class FileResult {
    Done,
    Missing,    // no such file or folder (or a name on the way that is no folder)
    Refused,    // the system refuses it (rights, a disk that only reads)
    Away,       // the share did not answer within the bound
    Gone,       // the share says it is gone (a dead mount, a lost server)
    HelperDied, // the helper doing it ended before it answered
    Failed,     // any other failure (a full disk, a disk's own error; what is no regular file, read:
                // IsNotRegularError; one larger than its read's bound: EFBIG)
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
    // Whether the share itself failed it (it did not answer, or is gone): what the keeper is told with
    // the words of a share away. A helper that died is no fault of the share's.
    bool ShareAway() const { return result == FileResult::Away || result == FileResult::Gone; }
    // Whether the read was refused for what stands there: no regular file (a pipe, a device, a socket).
    bool NotRegular() const { return result == FileResult::Failed && IsNotRegularError(error); }
};
// The outcome a call that did (`done`) or did not, with the system's `error`, tells.
FileOutcome OutcomeOf(bool done, int error);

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
