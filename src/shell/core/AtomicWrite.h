#pragma once

// The one writer of whole files (WriteFileAtomically, declared with the codec in TextCodec.h): the
// new content goes to a temporary file beside the target, named the target's name, ".~pelvarion-" and
// six letters or digits, which then replaces the target in one rename (or one exchange, when the
// caller wants to see what it replaced). A crash or a full disk leaves the old file or the new one,
// never half of one. A write is called done only once its flush to the disk and the
// closing of its file have both succeeded: on a network share or a full quota the error shows only
// there. A write killed before its rename leaves its temporary file behind; the next save of that
// file, and the start-up, remove such leftovers (and log them), so that a file kept for years does
// not collect copies of itself. The writer holds the kernel's lock on its temporary for as long as
// it exists, so that a leftover is told from the temporary of a write still under way (another copy
// of the program, another thread): only an unlocked one is removed.

#include <QString>
#include <QStringList>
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
// only ever written new), go: a lone name of that shape may then be a live write's.
QStringList RemoveWriteLeftoversUnder(const QString& folder, int depth);

// The name of a copy of `basePath` of its own: "<base> <yyyyMMdd-hhmmss>.<suffix>" beside it, at the
// program's clock, with "-2", "-3" ... after the time when that name is taken already (empty when no
// such name is free). No save or restore writes over a name made here.
QString KeptCopyPath(const QString& basePath);
// Whether a file name (without folder) is one KeptCopyPath makes: such a file is only ever written
// new, so a temporary of its writer standing alone is what a killed save left.
bool IsKeptCopyName(const QString& fileName);

// Tests only: the steps of a write; the hook runs after each, and returning false stops the write
// right there, as a killed program would (nothing is cleaned up).
// Checked: the caller's last check before the replacement has run, and the file is not yet replaced.
enum class WriteStep { Created, Written, Synced, Checked, Renamed };
void SetWriteStepHookForTests(std::function<bool(WriteStep)> hook);
// Tests only: the calls whose failure the writer must see; the hook runs after each call that
// succeeded, and returning true makes it fail as a full disk or a lost share would. The exchange is
// asked before it is tried: true makes it fail as on a file system that has none.
enum class WriteCall { Write, Flush, Sync, Close, Exchange };
void SetWriteFailureForTests(std::function<bool(WriteCall)> hook);
