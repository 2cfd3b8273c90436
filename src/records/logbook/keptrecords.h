#pragma once

// Records a Log Book window could not save because its tank's folder did not answer (a share away)
// are kept in the data folder, one file per closing: "Log Book <n> non enregistré <yyyyMMdd-hhmmss>.par"
// ("Log Book non enregistré …" for the single-tank file), a whole data file. They come back into the
// tank once its folder answers again: a kept record the tank holds as it is is there already; one of
// a moment the tank does not hold is added where its date puts it; one of a moment the tank holds
// with other values is the keeper's choice. No record of the tank is removed, and none changed but
// by that choice.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace Logbook {

// The kept file's name for tank `tank` ("0": the single-tank file), kept at `when`.
QString KeptFileName(const QString& tank, const QDateTime& when);
// The kept files of tank `tank` in `dataFolder`, oldest first (their names, without the folder).
QStringList KeptFileNames(const QString& dataFolder, const QString& tank);

// Whether two record lines are the same record: the same text, whatever blanks end it.
bool SameRecord(const QString& a, const QString& b);

// What the keeper chooses for a moment the tank holds with other values than a kept record.
enum class KeptChoice { Tank, Kept, Undecided };
using KeptChooser = std::function<KeptChoice(const QString& held, const QString& kept)>;

struct KeptMerge {
    QStringList records; // the tank's records with the kept ones put in, newest first where added
    int added = 0;       // kept records of moments the tank did not hold
    int replaced = 0;    // tank records the keeper chose to replace by the kept one
    // Kept records of a moment held with other values that the keeper left undecided: their file
    // stays for the next time.
    int undecided = 0;
};

// `held` (the tank's records, newest first) with the records of `kept` put in, as above; `choose` is
// asked once for each kept record of a moment held with other values.
KeptMerge MergeKept(const QStringList& held, const QStringList& kept, const KeptChooser& choose);

// The values where two records of one moment differ, one line each as the keeper reads them
// ("Ca : 420 dans le bac, 430 conservé"), `codes` naming the thirteen parameters (1..13).
QStringList RecordDifferences(const QString& held, const QString& kept, const QStringList& codes);

} // namespace Logbook
