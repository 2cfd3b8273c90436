#pragma once

// The readings and the folder made as the files helper makes them, and their older spellings; with
// the headers of the door's parts, for the files that include this one.

#include "shell/files/DoorTypes.h"
#include "shell/files/FileSentences.h"
#include "shell/files/HelperCalls.h"
#include "shell/files/HereCalls.h"
#include "shell/files/MountTable.h"
#include "shell/files/WaitPainting.h"

#include <QByteArray>
#include <QString>

// The whole of the file `path`, read in a helper within the bound when it lies away (LiesAway), else
// here. False when it cannot be read; `away` then says whether the share did not answer (or is
// gone), as against a file missing or refused, and `missing` whether there is no such file.
bool ReadWholeFile(const QString& path, QByteArray& bytes, bool* away = nullptr, bool* missing = nullptr);
// Whether the folder `folder` holds any file, listed in a helper within the bound when it lies away
// (a share's client may answer a look from its cache and hold the listing). False when it holds none
// or cannot be listed; `away` then says whether the share did not answer.
bool FolderHoldsFiles(const QString& folder, bool* away = nullptr);
// Makes the folder `folder` and those above it that are missing, as QDir::mkpath, in a helper within
// the bound when it lies away.
bool MakeFolderPath(const QString& folder, bool* away = nullptr);
