#pragma once

// The LED catalogue "LEDs.key": one LED per scrambled line, ten fields separated by ";" once
// decoded: name; efficacy (lm/W); radiant efficiency (W/W); voltage factor; maximum current (mA);
// spare; red; green; blue (linear colour); spectrum type (0 coloured, 1 to 6 white kinds).
// Both LED windows read it through this one reader.
//
// Entry 0 is always the empty record (no LED). Entries 1 to n are the lines holding an LED, in file
// order; a line that holds none (no ";") or is damaged (one that does not decode, not ten fields, a
// spectrum type that is not a whole 16-bit number, a number out of range) is skipped, logged (one
// journal entry for them all, as every catalogue reader writes it), and leaves one more empty entry at
// the end, so that the entries always number the file's lines plus one. A list position therefore
// designates the same LED in every list and in the saved combinations.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace Led {

struct LedRecord {
    QString Name;
    double Efficacy = 0;          // lm per electrical W
    double RadiantEfficiency = 0; // W of light per electrical W
    double VoltageFactor = 0;
    double MaxCurrent = 0; // mA
    double Spare = 0;
    double Red = 0, Green = 0, Blue = 0;
    int SpectrumType = 0;
};

// The catalogue holds at most this many lines; the rest of a longer file is ignored (and logged).
constexpr int kMaxLedLines = 32767;

struct LedCatalogue {
    bool found = false;
    int LedCount = 0;               // lines of the file (the last entry's index)
    std::vector<LedRecord> entries; // 0 .. LedCount
    QStringList skipped;            // the damaged lines (their decoded texts where they decode), for the log

    const LedRecord& at(int j) const; // the empty record for j outside 0 .. LedCount
};

// One decoded line to a record. False for a line that is not an LED (no ";") or is damaged, with
// `why` set for a damaged one ("" for a line without ";").
bool ParseLedLine(const QString& decoded, LedRecord& out, QString* why = nullptr);

// The lines of the file as the catalogue counts them: CR LF (or a lone CR or LF) ends a line; a last
// piece of a single byte without a line end is not a line.
QList<QByteArray> LedLines(const QByteArray& bytes);

// Reads the catalogue from bytes (scrambled lines, decoded with shift 32).
LedCatalogue ReadLedCatalogueBytes(const QByteArray& bytes);
// Reads G_DataPath/LEDs.key (G_ParFile names it); found is false when the file is missing. Damaged
// lines go to the log.
LedCatalogue ReadLedCatalogue();

// The peak wavelength of a coloured LED: the number that the name's first three characters read as
// (0 for a white LED's name).
double PeakWavelength(const QString& name);

} // namespace Led
