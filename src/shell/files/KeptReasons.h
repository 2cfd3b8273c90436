#pragma once

// What the program notes of each file it kept aside in the data folder `dataFolder` (a tool's values, a
// tank's records): its place in the one order of the keeper's words, and why it was kept, in the
// words its return tells it with ("pendant que son dossier ne répondait pas", "à la fin de la session,
// avant d'avoir été enregistrés"). A kept file holds what it keeps and nothing else, so these stand in
// one note of the data folder's own, a line per file. The order is the note's own count, never a
// clock's: the names' date and time are for the keeper's eyes only, and a clock turned back an hour in
// autumn, or set by hand, would reverse them. A note that cannot be written costs the reason and the
// place (such a file then counts as older than every placed one, as a file an earlier version kept).

#include <QString>
#include <QStringList>

// Notes that `keptName` holds the keeper's newest word, with `reason`: it takes the next place in the
// order, after every word kept before it, a file kept again for a newer word included.
void NoteKeptReason(const QString& dataFolder, const QString& keptName, const QString& reason);
// The reason noted for `keptName` (empty: none noted, a file kept by an earlier version).
QString KeptReason(const QString& dataFolder, const QString& keptName);
// The place noted for `keptName` in the order of the keeper's words; 0 when none is.
qint64 KeptPlace(const QString& dataFolder, const QString& keptName);
// `names` (of files kept in `dataFolder`, in the order their names give) put in the order of the
// keeper's words, oldest first: those without a place first, as they stand, then by place.
void SortByKeptPlace(const QString& dataFolder, QStringList& names);
// The note loses the lines of files no longer in the data folder (it goes once it holds none, but
// for the count of places given).
void ForgetGoneKeptReasons(const QString& dataFolder);
