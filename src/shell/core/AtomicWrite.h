#pragma once

// The one writer of whole files (WriteFileAtomically, declared with the codec in TextCodec.h): the
// new content goes to a temporary file beside the target, named the target's name, "." and six
// letters, which then replaces the target in one rename. A crash or a full disk leaves the old file
// or the new one, never half of one. A write killed before its rename leaves its temporary file
// behind; the next save of that file, and the start-up, remove such leftovers (and log them), so
// that a file kept for years does not collect copies of itself.

#include <QString>
#include <QStringList>
#include <functional>

// Whether `fileName` is a name this writer gives the temporary file of `targetName` (both without
// folder): the target's name, "." and six ASCII letters of mixed case. A name ending in a word of
// one case or a capitalised word ("Data.par.backup", "Data.par.Ancien") is a keeper's own copy and
// never counts.
bool IsWriteLeftoverName(const QString& fileName, const QString& targetName);

// Removes the leftovers of interrupted writes of `path` beside it; returns the names removed.
QStringList RemoveWriteLeftovers(const QString& path);
// At start-up: in `folder` and its sub-folders down to `depth` levels, removes the leftovers that
// stand beside the file they were written for, and those of a kept copy (IsKeptCopyName) that a
// killed save never renamed into place; returns the paths removed.
QStringList RemoveWriteLeftoversUnder(const QString& folder, int depth);

// Tests only: the steps of a write; the hook runs after each, and returning false stops the write
// right there, as a killed program would (nothing is cleaned up).
enum class WriteStep { Created, Written, Synced, Renamed };
void SetWriteStepHookForTests(std::function<bool(WriteStep)> hook);
