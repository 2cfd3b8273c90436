#pragma once

// Why each file kept aside in the data folder `dataFolder` was kept (a tool's values, a tank's
// records), in the words its return tells it with ("pendant que son dossier ne répondait pas", "à la
// fin de la session, avant d'avoir été enregistrés"): a kept file holds what it keeps and nothing
// else, so the reasons stand in one note of the data folder's own, a line per file; a note that
// cannot be written costs only the reason.

#include <QString>

void NoteKeptReason(const QString& dataFolder, const QString& keptName, const QString& reason);
// The reason noted for `keptName` (empty: none noted, a file kept by an earlier version).
QString KeptReason(const QString& dataFolder, const QString& keptName);
// The note loses the lines of files no longer in the data folder (it goes once it holds none).
void ForgetGoneKeptReasons(const QString& dataFolder);
