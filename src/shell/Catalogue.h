#pragma once

// The reference catalogues (tanks, luminaires, pumps, LEDs, laboratories): scrambled text files
// fetched into the data folder and decoded line by line.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// Decodes one scrambled line with the program's key (Windows-1252 bytes). On a damaged line
// (a code outside 0 to 255) returns the characters decoded before the failing one and sets
// *failedAt to its 1-based position; *failedAt is 0 when the whole line decoded.
QByteArray DecryptBytes(const QByteArray& line, int shift, int* failedAt = nullptr);
// The same, decoded to text.
QString Decrypt(const QByteArray& line, int shift, int* failedAt = nullptr);

struct CatalogueFile {
    bool found = false;                // false: the reader's own "not found" path
    std::vector<QStringList> records;  // the fields of each decoded line holding a ";", in order
    int lineCount = 0;                 // the lines of the file (bounds the records)
};

// Reads G_DataPath/<fileName> by the common convention: G_ParFile names it, each line is decoded
// with shift 32, a line without ";" is skipped, fields are the texts between ";" (the text after
// the last ";" is not a field). A damaged line is skipped and logged; it never stops the reader.
CatalogueFile ReadCatalogue(const QString& fileName);

// The field `index` (0-based) of a record, "" when the record is shorter.
QString Field(const QStringList& record, int index);
