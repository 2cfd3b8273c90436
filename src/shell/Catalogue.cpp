/*
 * Loads a scrambled catalogue file and turns its lines into lists of fields. ReadCatalogue splits
 * the raw bytes into lines, has Decrypt decode each one, then splits the text at ";". It also
 * leaves the path in the global G_ParFile, even when the file cannot be opened.
 */
#include "Catalogue.h"

#include "Globals.h"
#include "Log.h"
#include "Numeric.h"
#include "TextCodec.h"

#include <QFile>

QByteArray DecryptBytes(const QByteArray& line, int shift, int* failedAt)
{
    const QByteArray key = ToAnsi(G_Key.isEmpty() ? KCatalogueKey : G_Key);
    const int m = int(key.size());
    QByteArray out;
    out.reserve(line.size());
    if (failedAt)
        *failedAt = 0;
    for (int i = 1; i <= line.size(); ++i) {
        const int a = static_cast<unsigned char>(line[i - 1]);
        // i starts at 1, so the first byte is paired with key[1], and key[0] comes into use when i
        // is a multiple of the key length.
        const int k = static_cast<unsigned char>(key[i % m]);
        int e = a - k - shift;
        // Results below the shift wrap around. With shift 32 and key byte 70, a code of 200 gives
        // 98 and stays, while 100 gives -2 and becomes 222.
        if (e < shift)
            e = e + 256 - shift;
        if (e < 0 || e > 255) {
            if (failedAt)
                *failedAt = i;
            return out;
        }
        out.append(static_cast<char>(e));
    }
    return out;
}

QString Decrypt(const QByteArray& line, int shift, int* failedAt) { return FromAnsi(DecryptBytes(line, shift, failedAt)); }

CatalogueFile ReadCatalogue(const QString& fileName)
{
    CatalogueFile result;
    G_ParFile = G_DataPath + u'/' + fileName;
    QFile file(G_ParFile);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return result;
    result.found = true;
    QByteArray bytes = file.readAll();
    // Lines end with CR LF; a lone LF or CR ends a line too.
    QList<QByteArray> lines;
    int start = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.append(bytes.mid(start, i - start));
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    // Keeps a last line that has no line end; a file that does end with one gets no extra empty
    // line.
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    result.lineCount = int(lines.size());
    for (const QByteArray& raw : lines) {
        int failedAt = 0;
        const QString text = Decrypt(raw, 32, &failedAt);
        // A partly decoded line is dropped whole, so no truncated record reaches the caller,
        // though lineCount still includes it.
        if (failedAt) {
            LogEntry(QStringLiteral("Decrypt dans Routines i=") + SignPlaceText(failedAt) + QStringLiteral(" Shift=") +
                         SignPlaceText(32) + QStringLiteral(" chaîneCryptée:") + FromAnsi(raw),
                     QString(), fileName + QStringLiteral(" : ligne ignorée"));
            continue;
        }
        if (!text.contains(u';'))
            continue;
        // "a;b;c" yields the fields "a" and "b": a record needs a closing ";" for its last field
        // to count.
        QStringList fields = text.split(u';');
        fields.removeLast();
        result.records.push_back(fields);
    }
    return result;
}

QString Field(const QStringList& record, int index) { return index >= 0 && index < record.size() ? record[index] : QString(); }
