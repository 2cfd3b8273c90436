#pragma once

// One dated set of measurements of the logbook, as a fixed-column text line:
//   1-19 date "dd/mm/yyyy hh:mm:ss", 20 blank, 21-111 thirteen values of seven columns each,
//   112-118 rH2 (derived, never read back), 119-121 three blanks and 122-376 the comment, only
//   when a comment part is written.
// A value that was not measured is seven blanks. Parameters are numbered 1 to 13:
//   1 Tmi, 2 Tmx, 3 Sal, 4 pHm, 5 pHs, 6 KHb, 7 KHR, 8 Ca, 9 Mg, 10 ORP, 11 the user's own, 12 NO3, 13 PO4.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace Logbook {

constexpr int kParams = 13;
constexpr int kValueWidth = 7;
constexpr int kDateWidth = 19;
constexpr int kRh2Column = 112;     // 1-based first column of the rH2 field
constexpr int kCommentColumn = 122; // 1-based first column of the comment
constexpr int kCommentMax = 255;
// A value that was not measured, in every numeric table.
constexpr float MissingValue = -1e9f;

inline const QString kBlankValue = QStringLiteral("       ");

// The three-character codes of the thirteen parameters, index 1..13 ("NO2" until the user names 11).
const std::array<QString, kParams + 1>& DefaultCodes();
// Column captions, index 1..13 (11 is the code & " [ppm]").
const std::array<QString, kParams + 1>& DefaultCaptions();

// 1-based first column of parameter i's field.
constexpr int ValueColumn(int i)
{
    return 21 + kValueWidth * (i - 1);
}

// Val that never raises: a number beyond the double range gives NaN.
double SafeVal(const QString& text);
// True for an empty text or one made of blanks only: a value that was not measured.
bool IsBlankValue(const QString& text);

// `value` rounded to a number of decimals chosen from the size of `reference`: 2 below 10, 1 below
// 100, 0 below 1000 (1000 included), tens above; a sign place before a non-negative result, "0" in
// place of it for values between 0 and 1. A reference of 0 raises run-time error 5; a result that
// is not a finite number gives "?".
QString DecArrondi(double value, double reference);

// rH2 of a record, from the morning pH, evening pH and Redox potential (mV). A missing pH (0) is
// replaced by the other one. nullopt when a value is still missing or the result is not finite.
std::optional<double> RecordRH2(double pHm, double pHs, double orp);
// The seven-column rH2 field of a record line, right-aligned "00.0", or seven blanks.
QString RH2Field(double pHm, double pHs, double orp);
// rH2 in single precision with MissingValue for missing inputs, as the history graph uses it.
float ComputeRH2(float pHm, float pHs, float orp);

// The comment as stored in a record line: every line break (CR LF, CR, LF, U+2028, U+2029) becomes
// one "¶"; other control characters are dropped; at most kCommentMax characters are kept.
QString StoredComment(const QString& comment);
// The stored form without the length limit, and the longest beginning of a typed comment whose
// stored form holds at most `max` characters.
QString StoredCommentUncut(const QString& comment);
QString CutComment(const QString& comment, int max);
// The comment of a record line as the comment box shows it ("¶" becomes a line break, "\n").
QString LineComment(const QString& line);
// Whether the line carries a comment part that holds "ICP" (the laboratory mark).
bool IsLaboratoryLine(const QString& line);

// The seven characters of parameter i (1..13), blank-padded when the line is short.
QString ValueField(const QString& line, int i);
// The date and time at the start of a line, its fields as written whatever the computer's time zone
// (held as UTC, which no clock change touches); an invalid QDateTime when it does not read as one.
QDateTime LineDate(const QString& line);
// The "dd/mm/yyyy hh:mm:ss" text of the fields of `when`, in its own spec: a line's date gives back
// what was written, the shell's clock the wall-clock time of the computer.
QString DateText(const QDateTime& when);

// What a record line is built from: the date text, thirteen value texts (already rounded; blank
// for not measured), the three values for rH2, and the comment part (none: the line ends after rH2).
struct RecordInput {
    QString date;
    std::array<QString, kParams + 1> values; // index 1..13
    double pHm = 0, pHs = 0, orp = 0;
    std::optional<QString> comment; // as typed; stored through StoredComment
};
QString BuildRecordLine(const RecordInput& in);

// The number a stored value field holds: blanks around an optional "-", digits and at most one
// "."; nullopt for a field that is blank, that the line does not reach or that holds anything else
// ("n.m." from another program): it stands for no measurement.
std::optional<double> StoredValue(const QString& field);

// The selected record rewritten after an edit. Only what the keeper changed is written anew: a
// value box he changed gives its text (rounded already; blank for not measured), every other value
// is written back exactly as stored (more digits than the box shows, or a text that is no number);
// rH2 is computed again only when one of the values it comes from changed; the comment part is kept
// as stored, whatever its length, unless the keeper changed the comment.
struct RecordEdit {
    QString date;
    std::array<std::optional<QString>, kParams + 1> values; // index 1..13; nullopt: not changed
    std::optional<QString> comment;                         // as typed; nullopt: not changed
};
QString RewriteRecordLine(const QString& stored, const RecordEdit& edit);

// Sort key of a record line: year, month, day, then "hh:mm:ss".
QString SortKey(const QString& line);
// Newest first by SortKey; lines with equal keys keep their order (a stable sort, as the repeated
// neighbour-exchange passes of earlier versions did, without their quadratic time).
void SortNewestFirst(QStringList& lines);

} // namespace Logbook
