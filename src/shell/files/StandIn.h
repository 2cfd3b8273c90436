#pragma once

// The stand-in a file dialog is shown instead of a share's folder (FileDialogs.cpp): a folder of the
// program's own on the local disk, in the system's temporary folder, that holds an empty file or a
// folder under each name the share's folder listed. It holds nothing of the keeper's, yet the names
// of their files: only the keeper may look into it (0700). A run that ended while a dialog showed
// (a crash, a power cut) leaves it behind; the next start removes it (RemoveStandInsLeftBehind).

#include "shell/files/DoorTypes.h"

#include <QList>
#include <QString>

class StandInFolder {
public:
    StandInFolder() = default;
    StandInFolder(const StandInFolder&) = delete;
    StandInFolder& operator=(const StandInFolder&) = delete;
    // Removed, with all it holds.
    ~StandInFolder();

    // Makes the folder, private to the keeper: false when it could not be (`error` says why).
    bool Make(int& error);
    // Its path; empty before Make, or when Make failed.
    QString Path() const { return path_; }

private:
    QString path_;
    int held_ = -1; // the folder kept open, locked as long as this run uses it
};

// Makes `folder` (private to the keeper) and in it, for each name listed, an empty file (a file or a
// link listed) or a folder (a folder listed); any other kind is left out. Each name costs one call
// of the system, whatever the number of names: a folder of ten thousand names is made in a moment.
// False when `folder` could not be made (`error` says why); a name that cannot be made is left out.
bool FillStandIn(const QString& folder, const QList<FolderEntry>& entries, int& error);

// Removes, from the system's temporary folder, the stand-ins that no running copy of the program
// uses any more. Those of a running copy (this one's included) stay.
void RemoveStandInsLeftBehind();

// Waits, up to `milliseconds`, for the stand-ins this run is removing on threads of their own: true
// once none is (a test program's end, which would else leave them half removed).
bool StandInsRemoved(int milliseconds);

// The temporary folder where the stand-ins stand (the system's, as Qt names it).
QString StandInsFolder();
