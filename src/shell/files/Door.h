#pragma once

// The one door of the program's file work on the keeper's files (the data folder, a link in it, where
// such a link leads): a look, a listing, a read, a write and a folder made. Each decides where it
// runs: in a files helper within the bound for whatever may reach a share (LiesAway), so that a share
// that does not answer holds that helper and never a thread of the program's; in the calling thread
// for what is known local. Each tells how it ended (FileOutcome: done, missing, refused, the share
// away or gone, the helper dead) with the system's error. No other file of the program calls the
// system's file classes on such a path (scripts/check-door names any call beside the door).

#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/FilesWire.h"
#include "shell/files/HereCalls.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace Files {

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

// The whole of the file `path`.
FileOutcome Read(const QString& path, QByteArray& bytes);

struct WriteOptions {
    // Asked before the new file takes the name; false leaves the file as it stood.
    std::function<bool()> beforeCommit;
    // The version replaced set aside (WriteFileAtomically's `replaced`).
    ReplacedVersion* replaced = nullptr;
    // A file the program fetches again whenever it is lost (a catalogue from the server): written
    // without the wait for the disk (WriteRefetchableFileAtomically).
    bool refetchable = false;
};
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

} // namespace Files
