#pragma once

// The reference catalogues (tanks, luminaires, pumps, LEDs, laboratories): scrambled text files
// fetched into the data folder and decoded line by line.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The shift every catalogue reader passes.
constexpr int KCatalogueShift = 32;

// Decodes one scrambled line with the program's key (Windows-1252 bytes). On a damaged line
// (a code outside 0 to 255) returns the characters decoded before the failing one and sets
// *failedAt to its 1-based position; *failedAt is 0 when the whole line decoded. Logs nothing.
QByteArray DecryptBytes(const QByteArray& line, int shift, int* failedAt = nullptr);
// The text of a decoded line, as every reader uses it. A damaged line gives an empty text, so that
// every reader skips it (it holds no ";") instead of filling a record with half a line; the reader
// counts it among the lines it skipped (LogSkippedLines).
QString Decrypt(const QByteArray& line, int shift, int* failedAt = nullptr);

// One journal entry for all the lines a reader of `fileName` skipped, under `place`: the note itself
// when there is one, else "<fileName> : <n> lignes ignorées ; la première : <first note>"; nothing
// when there is none. A damaged catalogue of thousands of lines costs one line of the journal, not a
// line (and a wait) for each.
void LogSkippedLines(const QString& place, const QString& fileName, const QStringList& notes);
// The same entry for what else a reader skips: `many` says what several of them are, its %1 the count
// ("%1 modèles ignorés ; le premier : "), and the first note follows it.
void LogSkippedNotes(const QString& place, const QString& many, const QStringList& notes);

// The inverse of DecryptBytes, for our own catalogue sources: scrambles one clear line (Windows-1252
// bytes). Some characters cannot be scrambled at some positions (a code that would fall outside 0 to
// 255, or onto a line end): then returns false and sets *failedAt to the 1-based position.
bool EncryptBytes(const QByteArray& clear, int shift, QByteArray& out, int* failedAt = nullptr);

struct CatalogueFile {
    bool found = false;               // false: the reader's own "not found" path
    std::vector<QStringList> records; // the fields of each decoded line holding a ";", in order
    int lineCount = 0;                // the lines of the file (bounds the records)
};

// Splits catalogue bytes into lines: CR LF ends a line, and so do a lone LF or CR.
QList<QByteArray> CatalogueLines(const QByteArray& bytes);

struct CatalogueRecords {
    int lineCount = 0;   // the lines of the file
    QStringList skipped; // one French line per skipped (damaged) line, journaled together
};

// The reading a catalogue of records shares with the others: each line of `bytes` is decoded with
// shift 32 and its text handed to `parse`, which keeps the record and returns true, or returns false
// with a French reason for a damaged record (none for a line that is not a record: nothing to say).
// A line that does not decode, or a damaged record, is skipped and noted "<fileName> ligne N ignorée :
// <reason>"; it never stops the reading. The notes are journaled under `logPlace` in one entry.
CatalogueRecords ReadCatalogueRecords(const QByteArray& bytes, const QString& fileName,
                                      const QString& logPlace,
                                      const std::function<bool(const QString& text, QString& reason)>& parse);

// ReadCatalogueRecords for a catalogue of one kind of record: `parseLine(text, record, &reason)` fills
// a fresh record from a line, and each record it accepts is added to the end of `into`.
template <class Record>
CatalogueRecords ReadCatalogueInto(const QByteArray& bytes, const QString& fileName, const QString& logPlace,
                                   bool (*parseLine)(const QString&, Record&, QString*),
                                   std::vector<Record>& into)
{
    return ReadCatalogueRecords(bytes, fileName, logPlace,
                                [parseLine, &into](const QString& text, QString& reason) {
                                    Record record;
                                    if (!parseLine(text, record, &reason))
                                        return false;
                                    into.push_back(record);
                                    return true;
                                });
}

// Hands the bytes of the catalogue file at `path`, and its bare name for the notes on skipped lines,
// to `fromBytes`. A file that is missing or does not open gives an empty Result: the reader's own
// "not found".
// The whole of the catalogue file at `path` and its bare name, read through the door (Door.h); false
// when it is missing or cannot be read.
bool ReadCatalogueFileBytes(const QString& path, QByteArray& bytes, QString& fileName);
template <class Result>
Result ReadCatalogueFile(const QString& path,
                         Result (*fromBytes)(const QByteArray& bytes, const QString& fileName))
{
    QByteArray bytes;
    QString fileName;
    if (!ReadCatalogueFileBytes(path, bytes, fileName))
        return Result();
    return fromBytes(bytes, fileName);
}

// Reads G_DataPath/<fileName> by the common convention: G_ParFile names it, each line is decoded
// with shift 32, a line without ";" is skipped, fields are the texts between ";" (the text after
// the last ";" is not a field). A damaged line is skipped (the lines skipped journaled in one entry);
// it never stops the reader.
CatalogueFile ReadCatalogue(const QString& fileName);

// True when a catalogue field is a text, or a number that fits a single-precision record (not
// beyond the range, not an infinity once stored).
bool CatalogueNumberReads(const QString& field);

// True when downloaded bytes look like a catalogue: every line decodes whole into printable text,
// every number field reads (CatalogueNumberReads) and at least one line is a record. An error page,
// a cut-off file or a line the readers would skip fails this.
bool LooksLikeCatalogue(const QByteArray& bytes);

// The field `index` (0-based) of a record, "" when the record is shorter.
QString Field(const QStringList& record, int index);
