#pragma once

// The file work itself, in the calling thread, as the files helper makes it: where a call of the door
// runs once the door decided it runs here.

#include "shell/files/DoorTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The readings themselves, in the calling thread, as a helper makes them: false when they fail, with
// the system's error in `error` (0 for a folder that holds no file).
// ReadWholeFileHere reads only a regular file (OpenRegularHere), a piece at a time, and stops once it
// has read more than `mostBytes` (EFBIG), or as soon as `goOn` (when given, asked between pieces)
// says its reader no longer waits (ECANCELED). A folder fails with no error.
bool ReadWholeFileHere(const QString& path, QByteArray& bytes, int& error, qint64 mostBytes = kMostReadBytes,
                       const std::function<bool()>& goOn = {});
// Opens `path` (through its links) for reading, only when a regular file stands there: what stands
// there is looked at first and anything else is never opened (the open alone of a device may act on
// it), the open waits for nothing (a pipe with no writer), and what it opened is looked at again, so that
// nothing put under the name meanwhile is read. Its descriptor (close-on-exec, reading as any file
// reads), or -1 with the system's error in `error`, EISDIR for a folder, kNotRegularPipe and the
// others (DoorTypes.h) for the rest.
int OpenRegularHere(const QString& path, int& error);
// Reads the open file `fd` from where it stands to its end, as ReadWholeFileHere reads.
bool ReadAtMost(int fd, QByteArray& bytes, qint64 mostBytes, int& error, const std::function<bool()>& goOn = {});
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
