#pragma once

// The one writer of whole files (WriteFileAtomically, declared with the codec in TextCodec.h): the
// new content goes to a temporary file beside the target, named the target's name, ".~pelvarion-" and
// six letters or digits, which then replaces the target in one rename (or one exchange, when the
// caller wants to keep what it replaced). A crash or a full disk leaves the old file or the new one,
// never half of one. A write is called done only once its flush to the disk and the
// closing of its file have both succeeded: on a network share or a full quota the error shows only
// there. Once the new file has its name, the folder itself is synced before the write is called
// done: until then a power cut may bring the folder back with the old file under that name. A write
// killed before its rename leaves its temporary file behind; the next save of that
// file, and the start-up, remove such leftovers (and log them), so that a file kept for years does
// not collect copies of itself. The writer holds the kernel's lock on its temporary for as long as
// it exists, so that a leftover is told from the temporary of a write still under way (another copy
// of the program, another thread): only an unlocked one is removed.
//
// A guarded write (ReplacedVersion) may, where the file system has no name exchange, leave the
// target's name free for an instant: the version in place is set aside first, then the new file takes
// the free name. Before that, the new file (written, on the disk, closed) takes a second shape of
// temporary name, the target's name, ".~pelvarion+" and six letters or digits: a finished file. A
// finished file is never removed: the start-up puts it under the target's name when that name is
// free (a crash left the name empty), else keeps it under a name of KeptCopyPath.

#include "shell/files/FileSentences.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// Whether `fileName` is a name this writer gives the temporary file of `targetName` (both without
// folder): the target's name, ".~pelvarion-" and six ASCII letters or digits. Only such a name is
// ever removed as a leftover: any other name beside a file ("Data.par.backup", "Rapport.pdf.MyCopy",
// and the older writer's ".aBcDeF" temporaries, which cannot be told from a keeper's names) is a
// keeper's own file.
bool IsWriteLeftoverName(const QString& fileName, const QString& targetName);
// The bytes the temporary's suffix adds to a name: a file name the program proposes leaves room for
// them within the 255 bytes a file system allows.
constexpr int kWriteTemporarySuffixBytes = 18;
// The longest name, in UTF-8 bytes, of a file this writer can write: 255 less its temporary's suffix.
constexpr int kLongestWrittenNameBytes = 255 - kWriteTemporarySuffixBytes;

// A free name of this writer's temporary shape beside `targetPath`, for a file the program makes and
// removes by itself outside this writer (a download read once, the lock file's replacement): what a
// kill leaves under it is then removed as this writer's own. Empty when no such name is free.
QString WriteTemporaryPath(const QString& targetPath);

// Removes the leftovers of interrupted writes of `path` beside it; returns the names removed.
QStringList RemoveWriteLeftovers(const QString& path);
// At start-up: in `folder` and its sub-folders down to `depth` levels, removes the leftovers of
// writes that no live writer holds, whatever their target (a first save killed before its rename
// leaves a temporary with no file beside it); returns the paths removed. Where the file system has
// no locks, only those beside the file they were written for, or of a kept copy (IsKeptCopyName,
// only ever written new), go: a lone name of that shape may then be a live write's. A finished file
// no live writer holds is never removed: it is put under its target's name when that name is free,
// else kept under a name of KeptCopyPath (both logged). Nothing is looked at through a link: the
// folder's entries are taken as they stand. A file there that is a symbolic link is written in the
// folder of the file it names: with `linksMet`, the links met are added to it, for the caller to
// settle where nothing waits for them (SettleWritesThroughFileLink); without, they are settled here.
QStringList RemoveWriteLeftoversUnder(const QString& folder, int depth, QStringList* linksMet = nullptr);
// The writes of the file the symbolic link `link` names, settled in that file's folder as
// RemoveWriteLeftoversUnder settles a folder, for that file only; nothing when the link names a
// folder, or a file beside the link. Looks where the link leads.
QStringList SettleWritesThroughFileLink(const QString& link);
// At start-up: the folder the symbolic link `link` names (a tank's folder linked to a network share, a
// USB drive, a synced folder), settled as RemoveWriteLeftoversUnder settles a folder of the data
// folder, down to `depth` levels; the link stays, and no further linked folder is followed. A link
// that names no folder, or names the folder it stands in or one above it, is left alone. Returns
// the paths removed.
QStringList RemoveWriteLeftoversThroughLink(const QString& link, int depth);
// At start-up, a link of the data folder other than a tank's folder: "MyFiles" (on a share), that
// folder's own files settled as RemoveWriteLeftoversThroughLink settles them (no folder under it); a
// link to a file, as SettleWritesThroughFileLink; any other folder is left alone. Looks where the
// link leads.
QStringList SettleWritesThroughLink(const QString& link);

// The name of a copy of `basePath` of its own: "<base> <yyyyMMdd-hhmmss>.<suffix>" beside it, at the
// program's clock, with "-2", "-3" ... after the time when that name is taken already (empty when no
// such name is free). No save or restore writes over a name made here.
QString KeptCopyPath(const QString& basePath);
// Whether a file name (without folder) is one KeptCopyPath makes: such a file is only ever written
// new, so a temporary of its writer standing alone is what a killed save left.
bool IsKeptCopyName(const QString& fileName);

// What a replacement that keeps another writer's version does with the file it takes out of the
// name (WriteFileAtomically's `replaced`). The new file first takes the name `keepAs` (a name of
// KeptCopyPath, free and never written over), then exchanges names with the target: the file that
// stood there comes out straight under `keepAs`, the file itself and never a copy of its bytes, so
// that a program still writing into it writes into the kept copy, and at no instant is it only
// under a temporary's name, which a start-up after a crash would remove. When it holds what `known`
// accepts (the version the caller read) and no other program has it open for writing (on Linux: the
// kernel grants a read lease on it, which it does only then; a reader costs nothing) it is removed, as
// a rename would have; else it stays, and `kept` says so: a program that opened the file for writing
// before the replacement and writes into it after writes into the kept copy. Where no lease can be had
// (a network share, a file another account owns), a version that holds what `known` accepts stays
// too, but as the program's own copy (`own`), no other program's version: the next guarded write of
// the same file, or RemoveOwnCopiesOf, removes it once nothing wrote into it. Where the file system
// has no exchange, the file in place is moved to `keepAs` by a rename that refuses to replace, then
// the new file takes the free name the same way; a version saved under the name in between (the name
// taken again) is set aside in turn under a further kept name (`keptAlso`, under the same rule), and
// the new file tries again. Nothing is renamed over a name whose content was not just set aside,
// except on a file system with neither such a rename nor hard links (FUSE drivers of FAT and exFAT
// among them), where the name is looked at just before the new file is renamed to it. A save through
// a symbolic link replaces the file the link names, in that file's folder (`keepAs` moves there).
struct ReplacedVersion {
    QString keepAs;
    // With no `keepAs`: the write itself names it KeptCopyPath(keepLike), where it runs (on a share,
    // in the helper: choosing the name looks at the share's folder).
    QString keepLike;
    std::function<bool(const QByteArray&)> known;
    // What `known` accepts, as SHA-256 digests, noted with the copy before the version leaves the
    // name: a write cut short (a kill, a logout, a share given up on) leaves the copy noted, and the
    // next start removes it when it holds one of these and a file stands under the name again (the
    // keeper's edit landed over what was read, or a later save of the window did). A write cut once
    // its new file was whole, the version read still under the name, is finished by that start: the
    // keeper asked for it. Without them, such a copy is kept whenever it holds a line the new file
    // lacks, as an edit's old line.
    QList<QByteArray> knownDigests;
    // Set by the write itself: the digest of what it puts under the name, noted with the copy.
    QByteArray written;
    bool kept = false;    // out: the version replaced stands under `keepAs`
    bool refused = false; // out: another version could not be kept: nothing was replaced
    QStringList keptAlso; // out: further versions found under the name meanwhile, each kept apart
    QStringList own;      // out: those kept (of `keepAs` and `keptAlso`) only for want of a lease
    // out: the new file has the target's name, also when the write then failed (the folder's sync):
    // what stands there is then the new file, not confirmed on the disk.
    bool placed = false;
    // out: a failing call left the target's name free and no version could be put back there: the
    // new file waits under its finished name, which the next start puts in place.
    bool emptied = false;

    // The versions another program put there, kept apart: what the keeper is told of.
    QStringList Others() const
    {
        QStringList others;
        if (kept && !own.contains(keepAs))
            others << keepAs;
        for (const QString& also : keptAlso)
            if (!own.contains(also))
                others << also;
        return others;
    }
};

// The program's own copies of `path` (ReplacedVersion's `own`) that nothing wrote into since they
// were set aside and no other program holds for writing are removed, while `path` stands (a window's
// closing calls it; the next guarded write of the file does too); returns their paths. A copy
// something wrote into is no longer the program's: it stays, named in the journal. A version set
// aside by a save that left the name empty is named to the keeper: it is theirs, never removed.
QStringList RemoveOwnCopiesOf(const QString& path);
// At start-up: every copy the program noted as its own (the names a guarded write sets a version
// aside under, noted before it does, so that a kill at any step leaves them noted) is removed when
// no other program holds it for writing and it holds what was noted: once settled, the very bytes
// set aside (digest and size); noted only, no line its target does not hold (an empty one, one
// identical to the file, the version a save killed midway had read). The others stay, named in the
// journal. The record is a hint, never an order: a line goes with no file removed unless it names a
// copy under a name of KeptCopyPath's shape, beside its target in a folder reached through no link,
// a file of its own (no link, not the target), while the target stands. A file the program did not
// note is never looked at. Returns the paths removed. The record is the one of the data folder
// `dataPath` (by default, the program's): a start settles it on a thread of its own, and saves may
// note copies meanwhile; a copy noted by a save of this run still under way is left to that save.
// With `within` (a link of the data folder to a folder or to a file), only the copies in that folder,
// or in the folder of that file, as the system resolves it; with the data folder itself, only those
// under it reached through no link: each folder's copies are settled once its own work is over.
QStringList RemoveOwnCopiesLeft(const QString& dataPath = {}, const QString& within = {});
// The copies a start's settling (RemoveOwnCopiesLeft, RemoveWriteLeftoversUnder and their kin) kept
// because they hold what their file lacks: what a save cut short left, which no start could settle.
// Taken once, to be told to the keeper in a box, never only in the journal. The files helper hands
// its own back with the settling's answer (NoteCopiesKeptAtStart on the program's side).
QStringList TakeCopiesKeptAtStart();
void NoteCopiesKeptAtStart(const QStringList& copies);
// The bytes one look at the record (RemoveOwnCopiesOf, RemoveOwnCopiesLeft) reads at most to check
// the copies it names, files and targets together: far more than the copies of a tank's records
// take, so that a start never waits on what a record names. A line past it stays for a later look.
constexpr qint64 kOwnCopiesReadBudget = 64 * 1024 * 1024;

// The system's error number of the call that failed the last write of this thread (0: none known);
// ECHILD when the helper writing on a share ended before it answered (killed), its share answering.
int LastWriteError();
// Whether the last write of this thread failed on a share that did not answer within the bound, or
// is gone (its server lost): the keeper is told with the words of a share away.
bool LastWriteMetShareAway();

// The hooks below reach the writes of this process only: a write a files helper makes (a share's)
// meets a test's faults through the door (tests/support/FaultyDoor.h).
// Tests only: the steps of a write; the hook runs after each, and returning false stops the write
// right there, as a killed program would (nothing is cleaned up).
// Checked: the caller's last check before the replacement has run, and the file is not yet replaced.
// Aside: (a write that keeps what it replaces) the new file stands under the kept copy's name.
// Exchanged: the names are exchanged, the version taken out not yet looked at.
// Finished: (no exchange) the new file stands under its finished name, which a start-up puts in place.
// SetAside: (no exchange) the version in place stands under a kept name; the target's name is free.
// Renamed: the new file has its name. FolderSynced: the folder that holds it is on the disk.
enum class WriteStep {
    Created,
    Written,
    Synced,
    Checked,
    Aside,
    Exchanged,
    Finished,
    SetAside,
    Renamed,
    FolderSynced
};
void SetWriteStepHookForTests(std::function<bool(WriteStep)> hook);
// Asked at each step of this process's writes (a files helper's: whether its program still waits for
// the answer). False stops the write there; stopped before its new file took the name, its temporary
// is removed (the program told the keeper it was not saved), later it stays for the next start.
void SetWriteWaitedFor(std::function<bool()> waited);
// Asked once a guarded write of this process is over (a files helper's: whether its program still
// reads its answer). False: nobody will tell the keeper of the versions it set aside, which stay
// noted, as after a kill, for the next start to settle and name.
void SetWriteAnswerHeard(std::function<bool()> heard);
// Tests only: the calls whose failure the writer must see; the hook runs after each call that
// succeeded, and returning true makes it fail as a full disk or a lost share would. The exchange is
// asked before it is tried: true makes it fail as on a file system that has none. FolderSync fails
// the folder's sync as a failing disk would (EIO); FolderSyncUnsupported as a file system that syncs
// no folder refuses it (EINVAL), which is no failure of the write. NoReplaceRename, HardLink and
// Lease are asked before they are tried too: true answers as a file system without a rename that
// refuses to replace, without hard links, or without leases (a version taken out is then kept).
// Create fails the making of the temporary (its error as told). LastRename (no exchange) fails a move into
// the target's name left free (the new file's, or the version set aside put back), SetAside the move of the
// version in place to its kept name, each as an I/O error would.
enum class WriteCall {
    Write,
    Flush,
    Sync,
    Close,
    Exchange,
    FolderSync,
    FolderSyncUnsupported,
    NoReplaceRename,
    HardLink,
    Lease,
    LastRename,
    SetAside,
    Create
};
void SetWriteFailureForTests(std::function<bool(WriteCall)> hook);
// Tests only: the error number a call failed by the hook gives (EIO unless told).
void SetWriteFailureErrorForTests(int error);
