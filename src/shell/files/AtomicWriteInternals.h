#pragma once

// What the files of the one writer of whole files share among themselves (AtomicWrite.cpp, the guarded
// writer; WriteMoves.cpp, the moves of names it makes; OwnCopies.cpp, the record of the program's own
// copies; WriteLeftovers.cpp, what an interrupted write leaves for the next save or start): no other
// file includes it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

enum class WriteStep;
enum class WriteCall;
struct ReplacedVersion;
struct FileOutcome;

namespace WriteInternals {

// The mark of this writer's temporaries, between the target's name and six random characters. A
// keeper names a copy with a word ("Data.par.backup", "Rapport.pdf.MyCopy", "Facture.iPhone"),
// another program with its own marks ("Notes.txt~", ".~lock.Notes.txt#"); nobody types a tilde after
// a dot followed by this program's name, so a name that carries it is one this writer made, and a
// start-up may remove it without asking. Six random characters of any shape, as the older writer
// gave, are no such sign: its leftovers stay where they are.
inline const QString kTemporaryMark = QStringLiteral(".~pelvarion-");
// The mark of a finished file (written, on the disk, closed) that a guarded write is about to put in
// a name it may leave free for an instant: the start-up never removes it, it puts it in place.
inline const QString kFinishedMark = QStringLiteral(".~pelvarion+");
constexpr int kRandomLength = 6;

// SHA-256 of `bytes`: what the program's own copies and the versions a write knows are told by.
QByteArray DigestOf(const QByteArray& bytes);

// Whether a test stopped the write under way as a killed program stops: nothing after it runs.
extern thread_local bool t_killed;
// The writer's own note writes meet no test hook: a test stops or fails the write it looks at.
extern thread_local bool t_quiet;
// The system's error of the call that failed the last write (0: none known).
extern thread_local int t_lastError;
// The names noted as the program's own by the write under way.
extern thread_local QStringList t_noted;

// Whether the write under way goes on past `step` (tests stop it there as a kill would).
bool Reached(WriteStep step);
// Whether a call that succeeded is to fail all the same (tests); errno then says what a failing
// system says.
bool Injected(WriteCall call);

bool IsRandomPart(const QString& text);
QString RandomPart();
// The target's name of a name made of it, `mark` and the random part, or an empty text.
QString TargetOfMarked(const QString& fileName, const QString& mark);
// The target's name of a temporary name, or an empty text when the name is no temporary's.
QString TargetOfTemporary(const QString& fileName);

bool RenameOver(const QString& from, const QString& to);

enum class Swap {
    Done,
    NoOldFile,   // nothing stands under the second name
    Unsupported, // no such call here (an old kernel, a share, a file system that refuses the flag)
};
// Swaps the names of two files in one step: each is, at every moment, one of the two files whole,
// and nothing saved under either name meanwhile is written over.
Swap Exchange(const QString& a, const QString& b);

enum class Move { Done, Taken, Failed };

// A name something stands under: a file, or a link that leads nowhere.
bool NameTaken(const QString& path);
// Gives a file of this writer's own (`from`, a name nobody else writes) the name `to` only while no
// file has that name: nothing is ever written over.
Move MoveNoReplace(const QString& from, const QString& to);

enum class Aside { Done, NothingThere, Taken, Failed };
// Moves whatever file stands under `path` to the free name `keep`, never over a file there.
Aside SetAside(const QString& path, const QString& keep);
// A further free name of the shape of `keepAs` (a name of KeptCopyPath), for a second version set
// aside in the same replacement.
QString FurtherKeptPath(const QString& keepAs);

// What became of a version a replacement took out of the name.
enum class Settled {
    Removed,  // it held what the caller knows and nobody had it open for writing: gone, as a rename
              // would have removed it
    Other,    // another version (or one that does not read): kept
    Held,     // what the caller knows, but another program has it open for writing: kept
    Unproved, // what the caller knows, where no lease can be had (a share, another account's file):
              // kept for now, the program's own copy, no other program's version
};

// Looks at the version a replacement took out of the name, now under `path`, and removes it when it
// is the one the caller knows and no other program has it open for writing.
Settled SettleVersion(const QString& path, const std::function<bool(const QByteArray&)>& known);

QByteArray ReadAll(const QString& path);
// Whether every line of `copy` is a line of `target`: a copy that holds nothing more loses nothing
// when it goes.
bool HoldsNothingMore(const QByteArray& copy, const QByteArray& target);
// The folder `folder` as the system resolves it (every link in it followed), or an empty text when
// it does not resolve (a folder missing); as given when what it resolves to has a name no text holds
// (not UTF-8).
QString RealFolder(const QString& folder);
// The file a save of `path` replaces: `path` itself, or the file its link names.
QString LinkedFile(const QString& path);

// Writes a file of the program's own that nobody links to by design (the record of its copies), not
// waiting for the disk: what stands under its name, a link (a sync tool's, a dot-file manager's) or
// any other file that is no regular file, is replaced by the new file in one rename, never written
// through; a folder there refuses the write.
bool WriteOwnFileAtomically(const QString& path, const QByteArray& bytes);

// Notes a name a version is about to be set aside under (its own file from that instant), with what
// the caller knows and what the write puts in its place (`replaced`).
void NoteOwnCopy(const QString& copy, const QString& target, const ReplacedVersion& replaced);
// Once a write is over, however it ended: the names it noted are no longer a save's under way.
void EndOwnCopyNotes();
// Once a write is over: a name noted for it that holds nothing, or another program's version the
// keeper is told of (`others`, named in the journal first), is no longer the program's; the caller's
// own version kept for want of a lease (`own`) stays noted with what it held, for the next save or
// the closing to remove.
void SettleOwnCopyNotes(const QStringList& noted, const QStringList& own, const QStringList& others);

// Where a failing write leaves the target's name empty and its finished file waiting: the finished
// files an earlier failing write of `target` left, that no live writer holds and that hold nothing
// `finished` lacks, are removed.
void RemoveEarlierFinished(const QString& target, const QString& finished);
// At start-up, the new file of a guarded write of `target` killed once that file was whole and before
// the version in place left the name (a finished file, or a temporary past the caller's last check):
// when the record of the program's copies says the write put these very bytes there and `target`
// holds a version it knew, the write is finished (that version set aside under the noted name, for
// the settling of the copies to remove). `heldHere`: the caller holds the new file's lock. Whether
// it was.
bool FinishNotedWrite(const QString& target, const QString& newFile, bool heldHere);

// The write itself, as WriteFileAtomically (or, `refetchable`, WriteRefetchableFileAtomically) makes
// it: in the calling thread, or in a files helper within the bound, waited for here. `handled` false
// when no helper could be had: nothing was written, the caller writes here. Each leaves its error for
// LastWriteError; the door decides which is made (Door.cpp).
bool WriteHere(const QString& path, const QByteArray& bytes, const std::function<bool()>& beforeCommit,
               ReplacedVersion* replaced, bool refetchable);
bool WriteAway(const QString& path, const QByteArray& bytes, const std::function<bool()>& beforeCommit,
               ReplacedVersion* replaced, bool refetchable, bool& handled, bool notesLanded = false);
// A write ended as `outcome`, whichever door made it: what LastWriteError and LastWriteMetShareAway
// tell of it from now on, in this thread.
void NoteLastWrite(const FileOutcome& outcome);

} // namespace WriteInternals
