#pragma once

// The laboratory catalogue "Labos.key" and the element table read from it: the six laboratories,
// the label each of them gives every element in its report, the norms at 35 ppt and the categories.
// Plain data, Qt Core only, so that any tool that needs the element table (the logbook's laboratory
// corrections among them) can include this header.
//
// Element indexes are fixed: 1 alkalinity (dKH), 2 Cl, 3 Na, 4 Mg, 5 S, 6 Ca, 7 K, 8 Br, 9 Sr, 10 B,
// 11 F (ppm), 12 to 29 trace elements and 30 to 39 pollutants (ppb), 40 PO4 and 41 NO3 (ppm).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace Lab {

// The elements the window has fields for.
constexpr int ElementCount = 41;
constexpr int FirstTrace = 12;     // trace elements 12 to 29
constexpr int FirstPollutant = 30; // pollutants 30 to 39
constexpr int LastWithNorm = 39;   // 40 and 41 (PO4, NO3) have no norm box
constexpr int LaboratoryCount = 6;

enum Element {
    KH = 1,
    Cl = 2,
    Na = 3,
    Mg = 4,
    S = 5,
    Ca = 6,
    K = 7,
    Br = 8,
    Sr = 9,
    B = 10,
    F = 11,
    PO4 = 40,
    NO3 = 41
};

// One row of the table. Row 0 holds the laboratory names in labels[0..5].
struct LabElement {
    QString symbol;
    std::array<QString, LaboratoryCount> labels;
    QString name;
    double norm = 0;  // at 35 ppt, in the element's unit; negative: no norm
    int category = 0; // below 0 dangerous, 0 not essential, above 0 essential
};

struct ElementTable {
    bool found = false; // false: no catalogue file
    // Lines read minus the header and the laboratory row, lines without ";" counted (as the stored
    // files have always been read): a blank line in the middle leaves the last row empty.
    int count = 0;
    // Rows 0 to ElementCount, always that many: a row no line fills keeps empty texts, norm 0,
    // category 0; element rows beyond ElementCount are not kept (the window has no place for them).
    std::array<LabElement, ElementCount + 1> rows{};
    int skipped = 0; // damaged lines passed over (logged)

    // The element count the window and the computation run through (never above ElementCount).
    int n() const { return count < 0 ? 0 : (count > ElementCount ? ElementCount : count); }
    const LabElement& row(int r) const { return rows[std::size_t(r)]; }
    QString laboratory(int k) const { return rows[0].labels[std::size_t(k)]; } // k 0 to 5
};

// The lines of a stored catalogue as the program has always read them: CR LF (or a lone CR or LF)
// ends a line, and a final line of one byte without a line end is not read.
QList<QByteArray> StoredLines(const QByteArray& bytes);

// Builds the table from clear (decoded) lines. A line without ";" is no row; a line with ";" but
// fewer fields than a row needs (nine ";" for a row, eight for the header) is passed over and logged
// rather than stopping the whole load.
ElementTable ElementTableFromClearLines(const QStringList& lines);

// Reads G_DataPath/Labos.key (G_ParFile names it). found is false when the file is missing.
ElementTable ReadElementTable();
// The same from the bytes of a stored catalogue.
ElementTable ElementTableFromBytes(const QByteArray& bytes);

// The three-section pattern a norm box uses for a value: "0.000;0.000;0" below 1, "0.00;0.00;0"
// from 1, "00.0;00.0;0" from 10, "000;000;0" from 100.
QString NormPattern(double value);
// The value written with that pattern (magnitude only for a negative value, "0" for zero).
QString NormText(double value);

// The label colour of a category, R + 256 G + 65536 B: red for dangerous, blue for not essential,
// black for essential.
int CategoryColour(int category);

// The leading number of a text that never raises: a number beyond the double range reads as NaN, so
// that a caller can refuse it instead of reporting an error.
double SafeVal(const QString& text);

} // namespace Lab
