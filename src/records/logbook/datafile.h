#pragma once

// The tank's data file "Data.par" (and the single-tank "Log Book.par" of earlier versions), kept for
// years by the user: Windows-1252 text, CR LF, in this order
//   "GoalSal","<goal 11>","<goal 12>","<goal 13>","<salinity goal>","<tolerance>"
//   the thirteen three-character codes then "rH2" (42 characters)
//   one record line per dated set of measurements, newest first (logrecord.h).
// Older files may have a "Goal" line with three goals only, no goals line at all, records without
// a time, and no rH2 column; reading converts them in memory, writing always writes today's layout.
// A line that cannot be a record is never dropped: it is kept aside, reported, and written back as it
// stood, among the records where it stood.

#include "shell/core/ReadStamp.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/DoorTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Logbook {

// A line that is no record (a date that does not exist, another program's line), kept as it stood.
// Its place is the record it followed: a save writes it after that record again, wherever the record
// now stands, and after as many records as it followed when that record is gone or was changed.
struct UnreadLine {
    QString text;     // the line as read (every byte comes back through the codec)
    int after = 0;    // how many records stood before it
    QString previous; // the record just before it, as read; empty before the first record
    bool operator==(const UnreadLine&) const = default;
};
QStringList Texts(const QList<UnreadLine>& lines);

struct DataFileContent {
    // The goals line items as written (nullopt: the file did not give that goal).
    std::optional<QString> goal11, goal12, goal13, goal3, tolerance;
    // The user's code of parameter 11 when the header carries one (characters 31-33).
    std::optional<QString> userCode;
    QStringList records;            // record lines after the conversions, in file order
    QList<UnreadLine> damagedLines; // lines that are not records, in file order
};

// Reads the bytes of a data file. An empty file gives no goals and no records.
DataFileContent ParseDataFile(const QByteArray& bytes);

// Whether downloaded bytes are a whole data file, as a save writes one: the goals line, then the
// codes header of today's layout, and a line end after the last line (a copy cut on its way, or a
// foreign answer, is not). The lines after them are what the reader makes of them, records and lines
// kept aside alike: a save writes both, and a restore brings both back where they stood.
bool IsWholeDataFile(const QByteArray& bytes);

// What a save writes.
struct DataFileOutput {
    QString goal11, goal12, goal13, goal3, tolerance;
    std::array<QString, 14> codes; // 1..13, three characters each
    QStringList records;
    QList<UnreadLine> damagedLines;
};
QByteArray DataFileBytes(const DataFileOutput& out);
// The lines that are no records as a save places them among `records`, each with its new place (what
// the file holds once written). A line whose record is gone or changed goes after as many records as
// before it, and the goals line and the header always come first: a line that stood before them
// follows them.
QList<UnreadLine> PlaceUnreadLines(const QStringList& records, const QList<UnreadLine>& lines);

// The goals line, each item quoted (a quote inside an item is dropped: it would break the line).
QString GoalsLine(const DataFileOutput& out);
QString HeaderLine(const std::array<QString, 14>& codes);

// The record line of a file without an rH2 column, with its rH2 text put after column 115 (and the
// missing time "00:00:00" put in when the date has none).
QString ConvertLine(const QString& line, bool addRh2);

// Writes the whole file through a temporary file that replaces it only when complete; a read-only
// file is made writable first. How it ended (the old file untouched on any failure). With `replaced`,
// the file in place comes out under its name as the atomic writer keeps it (ReplacedVersion).
FileOutcome WriteDataFile(const QString& path, const QByteArray& bytes, ReplacedVersion* replaced = nullptr);

// The save of a window that read the file whole (`read`): written as WriteDataFile writes, and the
// version the new file takes the place of, when it is not what was read (another writer's, saved at
// any time since, up to the replacement itself), is kept under a name of its own (OtherVersionPath):
// that file itself, renamed, so that a writer still writing into it loses nothing. `keptAs` names
// it. NotConfirmed: the new file has its name, but its folder could not be synced: the disk has not
// confirmed the save, and a power cut may still bring the old file back. OtherNotKept: another
// version could not be kept, and nothing was replaced. NotWritten: the file in place was not replaced.
// NameEmpty: the version in place was set aside (`setAside`) and then neither the new file nor that
// version could take the name back: the new file waits for the next start, which puts it there.
struct GuardedSave {
    enum Outcome { Saved, NotConfirmed, OtherNotKept, NotWritten, NameEmpty };
    Outcome outcome = NotWritten;
    QStringList keptAs; // the other writers' versions kept aside, in the order found
    QString cause;      // what made the save fail, as the keeper reads it (empty: nothing more known)
    QString setAside;   // NameEmpty: where the version replaced stands
    FileOutcome written; // how the write itself ended
};
GuardedSave SaveDataFile(const QString& path, const QByteArray& bytes, const ReadStamp& read);
// The same, for a window whose last save was not known to have landed (`tried`: what it wrote then):
// that version in place is the window's own, never kept as another program's.
GuardedSave SaveDataFile(const QString& path, const QByteArray& bytes, const ReadStamp& read,
                         const ReadStamp& tried);

// Tests only: called after the new content is written and before it replaces the file; returning
// false makes the write fail there.
void SetDataFileCommitHook(std::function<bool()> hook);

} // namespace Logbook
