#pragma once

// The analysis history "ICP.log": one line per saved analysis, n + 2 quoted items (the date with its
// water mark, the salinity or dissolved solids, then elements 1 to n), Windows-1252 with CR LF. The
// user's own data, kept for years: every change is written whole through a temporary file, and a
// damaged line costs that line's shape, never the records after it.

#include "elementtable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace Lab {

// Items per record: the date, the salinity, elements 1 to ElementCount.
constexpr int HistoryFields = ElementCount + 2;
// The water mark at character 11 of the date of a reverse-osmosis analysis.
constexpr char16_t PureWaterMark = u'\u00AE';

struct HistoryRecord {
    QStringList fields; // HistoryFields texts, quotes removed
    int line = 0;       // 0-based line of the file it came from, as RecordFileLines counts (where a
                        // deletion looks first)
    QByteArray bytes;   // that line as it stood, without its line end (what a deletion removes)
};

struct History {
    std::vector<HistoryRecord> records; // newest first; equal dates keep their file order
    int repaired = 0;                   // lines padded or trimmed to the record's shape (each logged)
    int unread = 0; // lines that are no analysis (no date first): not listed, left in the file as they are
};

// The sort key of a date "dd/mm/yyyy hh:mm": year, month, day, then "hh:mm".
QString DateKey(const QString& date);

// The item of an element value, written after its catalogue norm: two decimals below 10, one from
// 10, none (two digits at least) from 100; the sign is kept, and a value that is not zero is never
// written as zero. A text that is not a number goes in unchanged ("", "n.u.").
QString ElementItem(const QString& text, double norm);
// The salinity item: the number the text begins with, two decimals.
QString SalinityItem(const QString& ppt);
// One whole record line without its line end.
QString RecordLine(const QStringList& items);
// The items of one analysis on display.
QStringList RecordItems(const QString& date, const QString& ppt,
                        const std::array<QString, ElementCount + 1>& dose, const ElementTable& table);

// Reads the records of a history file's bytes, line by line as every records file is read
// (RecordFileLines: any line end, a byte-order mark in front dropped); blank lines are no records.
// An analysis is known by its shape: its first item is a date "dd/mm/yyyy hh:mm" (with its water
// mark) naming a real day and time; any other line (another program's, bytes that are no text, a
// logbook's line, "31/02/2020 10:00") is counted in `unread` and never listed. Nothing here writes:
// the save appends and the deletion copies every other line as it stood, so those lines stay in the
// file.
History ReadHistory(const QByteArray& bytes);
// `missing`: there is no such file; `away`: it lies on a share that did not answer within the bound.
History LoadHistoryFile(const QString& path, bool* missing = nullptr, bool* away = nullptr);
// Whether bytes received for the history may replace the file in place: at least one analysis and a
// line end after the last line (an error page, a cut-off answer or an empty one is no history). The
// other lines are what the reader makes of them in the file in place: a record with too few or too
// many items is repaired, a line that is no analysis is left as it stands, and both go back with it.
bool IsWholeHistory(const QByteArray& bytes);

// Before a copy from the server replaces the history in place: the question naming both counts of
// analyses and the days of the newest of each when the copy holds fewer (empty when it holds as
// many or more, and nothing needs asking).
QString FewerAnalysesQuestion(const QByteArray& copy, const QByteArray& current);
// What a restore tells once done: the count of analyses brought back and where the history
// replaced is kept.
QString RestoredHistoryText(const History& restored, const QString& keptAs);

// Adds one record at the end, completing a cut-off last line first. False when it cannot be written
// (the file is then as it was).
bool AppendHistoryLine(const QString& path, const QString& line);
enum class Deletion { Done, NotWritten, LineChanged };
// Removes the record's own line after copying the file whole to `backup`; every other line is written
// back as it was, each ended by CR LF. The line is known by its bytes: where it was read, or, when
// another program has added or removed lines since, wherever those bytes stand now (the nearest to
// where it was read when several lines hold them). LineChanged when no line holds them any more, and
// NotWritten when the file cannot be read, or the backup or the rewrite fails: the history is then as
// it was.
Deletion DeleteHistoryLine(const QString& path, const HistoryRecord& record, const QString& backup);
// What the keeper is told when a deletion of the line dated `key` removed nothing.
QString DeletionRefusal(Deletion outcome, const QString& key);

// The history list: group 1 "Macro-éléments" (elements 0 to 11, 0 being the salinity), 2
// "Oligo-éléments" (12 to 29), 3 "Polluants" (30 to the last); six-character right-aligned columns
// in a fixed-pitch font.
struct HistoryColumns {
    int first = 0;
    int last = -1; // none for a group that is not 1 to 3
};
HistoryColumns ColumnsOfGroup(int group);
QString HistoryHeading(int group, const ElementTable& table);
// The record's date, then its items of elements first to last, each right-aligned in six characters
// (a longer one after a single blank).
QString HistoryListLine(const HistoryRecord& record, int first, int last);
inline const QString HistoryHint = QStringLiteral(
    "Cliquez sur une ligne pour l'afficher dans le tableau; pour fermer cette liste cliquez sur le titre.");

} // namespace Lab
