#pragma once

// What the program notes of each file it kept aside in the data folder `dataFolder` (a tool's values, a
// tank's records): its place in the one order of the keeper's words, and why it was kept, in the
// words its return tells it with ("pendant que son dossier ne répondait pas", "à la fin de la session,
// avant d'avoir été enregistrés"). A kept file holds what it keeps and nothing else, so these stand in
// one note of the data folder's own, a line per file. The order is the note's own count, never a
// clock's: the names' date and time are for the keeper's eyes only, and a clock turned back an hour in
// autumn, or set by hand, would reverse them. A word noted while the note cannot be written (a full
// disk) keeps its place in this program's memory, over what the note holds, until a later writing
// of the note takes it in; the journal says so. A note damaged past belief (a count no keeper
// reaches) is numbered again in the order it tells. Two programs on one data folder (a share used
// from two computers) take turns at the note, through the kernel's lock on a file beside it.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Notes that `keptName` holds the keeper's newest word, with `reason`: it takes the next place in the
// order, after every word kept before it, a file kept again for a newer word included. False when the
// note could not be written: the place is then this program's memory only, lost at its end.
bool NoteKeptReason(const QString& dataFolder, const QString& keptName, const QString& reason);
// Notes that the keeper's newest word for the file `fileName` of the data folder (a tool's own file,
// a link of it) is in that file now: every word kept for it before is older (KeptPlace of `fileName`
// says where the word in place stands in the order). False as NoteKeptReason.
bool NoteLandedWord(const QString& dataFolder, const QString& fileName);
// The reason noted for `keptName` (empty: none noted, a file kept by an earlier version).
QString KeptReason(const QString& dataFolder, const QString& keptName);
// The place noted for `keptName` in the order of the keeper's words; 0 when none is, -1 when the note
// names it with a place that cannot be read (damaged): no word is older or newer than it by the note.
qint64 KeptPlace(const QString& dataFolder, const QString& keptName);
// `names` (of files kept in `dataFolder`, in the order their names give) put in the order of the
// keeper's words, oldest first: those without a place first, as they stand, then by place. When one
// of them has a place that cannot be read, they stay in the order their names give.
void SortByKeptPlace(const QString& dataFolder, QStringList& names);
// The note loses the lines of files no longer in the data folder (it goes once it holds none, but
// for the count of places given), and takes in the words noted while it could not be written.
void ForgetGoneKeptReasons(const QString& dataFolder);

// The word a write of a tool's own file on a share is carrying, kept in the data folder `dataFolder`
// until the write is over: a program and its helper killed together (or the computer stopping)
// mid-write would else lose it without a word. One a file, named after it (`fileName`, the file's
// name in the data folder): a later closing's word takes the place of an earlier one's.
inline const QString kCarriedWordMark = QStringLiteral(".pelvarion-en-cours ");
// False when it could not be written (journaled by the caller).
bool NoteCarriedWord(const QString& dataFolder, const QString& fileName, const QByteArray& bytes);
// The word `bytes` of `fileName` is in its file, or kept aside: its note has done its work. A note of
// another word (a later closing's) stays.
void DropCarriedWord(const QString& dataFolder, const QString& fileName, const QByteArray& bytes);
