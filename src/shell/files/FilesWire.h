#pragma once

// What the program and its files helper (pelvarion-files) say to each other, defined once for both
// sides: the request that starts the helper's one piece of work, the questions it asks back while it
// works (the caller's check, the version it knows) and their replies, the journal
// lines it sends, and its answer. Each is made into a message, and read from one, by the one pair of
// functions below; nothing else reads a message's fields. A message that does not read whole (a
// field missing or left over, a flag or a number of another shape, a kind nobody sends) is refused:
// the reader takes it as no answer at all.

#include "shell/files/DoorTypes.h"
#include "shell/files/HelperWire.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <string>

struct FilesRequest {
    enum class Kind {
        Write,      // `bytes` into `path`, as the writer of whole files writes
        Read,       // the whole of `path`
        MakeFolder, // `path` and the folders above it that are missing
        HoldsFiles, // whether the folder `path` holds any file the keeper saved
        List,       // the names in the folder `path` (ending in `suffix` when one is given)
        Look,       // what stands at `path`
        Settle,     // the start's settling of what lies through the link `path`
        Remove,     // the file `path` (a link: the link itself)
        Rename,     // `path` (a file, a folder or a link: itself) to the name `to`
        RemoveTree, // `path` with all it holds (a link: the link itself, never where it leads)
        MakeWritable, // `path` (through its links) readable and writable by its owner
    };
    Kind kind = Kind::Read;
    QString path;
    QByteArray bytes;
    QString dataPath; // the data folder the helper journals in and notes the program's own copies for
    QString suffix;   // List: only the names ending in it (any case); empty: every name
    QString to;       // Rename: the new name
    qint64 mostBytes = kMostReadBytes; // Read: the most bytes it takes in (a larger file fails, EFBIG)

    // Write: what the writer asks back, and how it writes.
    bool refetchable = false;        // a file fetched again from the server: no check, no wait for the disk
    bool checksBeforeCommit = false; // asks "commit" before the new file takes the name
    bool guarded = false;            // the version replaced is set aside (`keepAs`, `keepLike`)
    bool knowsVersion = false;       // asks "known" with each version it finds under the name
    bool notesLanded = false;        // landed with its program ended: noted in the order of the words
    QString keepAs;
    QString keepLike;
    QList<QByteArray> knownDigests; // ReplacedVersion's: SHA-256 digests of the versions it knows

    // Settle: a tank's folder, one level down, as against a link to a file or another folder.
    bool settlesFolder = false;

    bool operator==(const FilesRequest&) const = default;
};

struct FilesAnswer {
    bool done = false;
    int error = 0;    // the system's error of the call that failed (0: none known)
    QByteArray bytes; // Read
    // Write, guarded: what became of the version replaced (ReplacedVersion's outs).
    bool kept = false;
    bool refused = false;
    bool placed = false;
    bool emptied = false;
    QString keepAs;
    QStringList keptAlso;
    QStringList own;
    QList<FolderEntry> entries; // List
    PathFacts facts;            // Look

    bool operator==(const FilesAnswer&) const = default;
};

// A question the helper asks while it writes, answered yes or no by the program.
struct FilesQuestion {
    enum class About {
        Commit, // the caller's check before the new file takes the name
        Known,  // is `version` the version the caller knows?
    };
    About about = About::Commit;
    QByteArray version;
    bool operator==(const FilesQuestion&) const = default;
};

// A line the helper journals, journaled by the program in its data folder's journal.
struct FilesJournalLine {
    QString title;
    QString reply;
    QString text;
    bool operator==(const FilesJournalLine&) const = default;
};

// A field made of a text, and back: a path as the system names it, byte for byte.
std::string Field(const QString& text);
QString TextOf(const std::string& field);

// Each message made, and read back: false when it does not read whole (what it was to be read into is
// then left as it was).
namespace FilesWire {

HelperWire::Message Encode(const FilesRequest& request);
bool Decode(const HelperWire::Message& message, FilesRequest& request);

HelperWire::Message Encode(const FilesAnswer& answer);
bool Decode(const HelperWire::Message& message, FilesAnswer& answer);

HelperWire::Message Encode(const FilesQuestion& question);
bool Decode(const HelperWire::Message& message, FilesQuestion& question);

HelperWire::Message EncodeReply(bool yes);
bool DecodeReply(const HelperWire::Message& message, bool& yes);

HelperWire::Message Encode(const FilesJournalLine& line);
bool Decode(const HelperWire::Message& message, FilesJournalLine& line);

// The helper's word, while it works, that its share still answers it (HelperBeat.h): the program
// waits a whole bound more from each.
HelperWire::Message EncodeBeat();
bool IsBeat(const HelperWire::Message& message);

// The program's word to a helper whose write it gave up on, having told the keeper it was not saved:
// the write stops at its next step. The one word that stops a write: a socket closed without it is a
// program that ended, and told nobody (FilesHelper.cpp).
HelperWire::Message EncodeStop();
bool IsStop(const HelperWire::Message& message);

} // namespace FilesWire
