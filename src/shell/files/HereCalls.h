#pragma once

// The file work itself, in the calling thread, as the files helper makes it: where a call of the door
// runs once the door decided it runs here.

#include "shell/files/DoorTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The readings themselves, in the calling thread, as a helper makes them: false when they fail, with
// the system's error in `error` (0 for a folder that holds no file).
bool ReadWholeFileHere(const QString& path, QByteArray& bytes, int& error);
bool FolderHoldsFilesHere(const QString& folder, int& error);
// Making the folder `folder` and those above it that are missing, the same way.
bool MakeFolderPathHere(const QString& folder, int& error);

namespace Files {

// The calls themselves, in the calling thread, as a helper makes them: false when they fail, with the
// system's error in `error`.
bool LookHere(const QString& path, PathFacts& facts, int& error);
bool ListHere(const QString& folder, const QString& suffix, QList<FolderEntry>& entries, int& error);
bool RemoveHere(const QString& path, int& error);
bool RenameHere(const QString& from, const QString& to, int& error);
bool RemoveTreeHere(const QString& path, int& error);
bool MakeWritableHere(const QString& path, int& error);

} // namespace Files
