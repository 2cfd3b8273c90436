#include "AwayFiles.h"

#include "Door.h"

// The older spellings, each one call of the door in force.

bool ReadWholeFile(const QString& path, QByteArray& bytes, bool* away, bool* missing)
{
    QByteArray read;
    const FileOutcome outcome = Files::Read(path, read);
    // What the caller held stays when nothing was read.
    if (outcome.Done())
        bytes = read;
    if (away)
        *away = outcome.Away();
    if (missing)
        *missing = outcome.result == FileResult::Missing;
    return outcome.Done();
}

bool FolderHoldsFiles(const QString& folder, bool* away)
{
    bool holds = false;
    const FileOutcome outcome = Files::HoldsFiles(folder, holds);
    if (away)
        *away = outcome.Away();
    return outcome.Done() && holds;
}

bool MakeFolderPath(const QString& folder, bool* away)
{
    const FileOutcome outcome = Files::MakeFolder(folder);
    if (away)
        *away = outcome.Away();
    return outcome.Done();
}
