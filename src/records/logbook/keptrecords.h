#pragma once

// Records a Log Book window could not save because its tank's folder did not answer (a share away)
// are kept in the data folder, one file per closing: "Log Book <n> non enregistré <yyyyMMdd-hhmmss>.par"
// ("Log Book non enregistré …" for the single-tank file, tank 1's once the Log Book has tanks), a
// whole data file. They come back into the tank once its folder answers again: of a moment kept in
// several files, the latest file's record is the keeper's word, even where it is the tank's own; a word
// the tank holds as it is is there already; one of a moment the tank does not hold is added where its
// date puts it; one of a moment the tank holds with other values is the keeper's choice. No record of the
// tank is removed, and none changed but by that choice. The goals come back the same way, and lines that are
// no records go into the tank's file as they stood.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Logbook {

// The kept file's name for tank `tank` ("0": the single-tank file), kept at `when`.
QString KeptFileName(const QString& tank, const QDateTime& when);
// The kept files of tank `tank` in `dataFolder`, oldest first (their names, without the folder).
QStringList KeptFileNames(const QString& dataFolder, const QString& tank);
// The kept files that come back into tank `tank` shown in a window, oldest first: tank 1's include the
// single-tank ones, since the records of a Log Book that had one tank are tank 1's once it has several.
QStringList KeptFilesComingBack(const QString& dataFolder, const QString& tank);

// Whether two record lines are the same record: the same text, whatever blanks end it.
bool SameRecord(const QString& a, const QString& b);
// Whether two record lines of one moment show the keeper the same values and comment (a derived
// field, or blanks, may differ).
bool SameValuesShown(const QString& a, const QString& b);

// What the keeper chooses for a moment the tank holds with other values than a kept record.
enum class KeptChoice { Tank, Kept, Undecided };
// `file`: the kept file (its index, oldest first) that `kept` comes from.
using KeptChooser = std::function<KeptChoice(const QString& held, const QString& kept, int file)>;

struct KeptMerge {
    QStringList records; // the tank's records with the kept ones put in, newest first where added
    int added = 0;       // kept records of moments the tank did not hold
    int replaced = 0;    // tank records the keeper chose to replace by the kept one
    int discarded = 0;   // kept records the keeper chose to drop for the tank's
    // Kept records of a moment held with other values that the keeper left undecided: their file
    // stays for the next time.
    int undecided = 0;
    QList<int> undecidedFiles; // the files (indices, oldest first) of those records
};

// `held` (the tank's records, newest first) with the records of the kept files `files` (oldest first)
// put in, as above. The records of the latest file that has any for a moment are the keeper's word for
// it, even those the tank holds as they are (a later file's correction, or a value put back as the
// tank's, wins over an earlier kept value, without a question). `choose` is asked once for each record
// of that word of a moment the tank holds with other values. The tank's records are looked up by their
// moment: the cost follows the count of records, never its square.
KeptMerge MergeKeptFiles(const QStringList& held, const QList<QStringList>& files, const KeptChooser& choose);
// One kept file.
KeptMerge MergeKept(const QStringList& held, const QStringList& kept, const KeptChooser& choose);

// Of values kept in several files (oldest first; nullopt: a file that gave none), the one of the
// latest file that gave one: the keeper's latest word. The index of that file, or -1 when that word is
// `held` (blanks aside) or no file gave one.
int LaterKeptValue(const QString& held, const QList<std::optional<QString>>& kept);

// The values where two records of one moment differ, one line each as the keeper reads them
// ("Ca : 420 dans le bac, 430 conservé"), `codes` naming the thirteen parameters (1..13).
QStringList RecordDifferences(const QString& held, const QString& kept, const QStringList& codes);

} // namespace Logbook
