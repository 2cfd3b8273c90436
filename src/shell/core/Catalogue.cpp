#include "shell/core/Catalogue.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

bool ReadCatalogueFileBytes(const QString& path, QByteArray& bytes, QString& fileName)
{
    fileName = PathText::FileName(path);
    return Files::Read(path, bytes).Done();
}

namespace {

QByteArray KeyBytes()
{
    return ToAnsi(G_Key.isEmpty() ? KCatalogueKey : G_Key);
}

// Bytes a scrambled line must not hold: the line ends, and the bytes that some text readers take
// for the end of the file.
bool UnsafeCipherByte(int a)
{
    return a == '\r' || a == '\n' || a == 0 || a == 0x1A;
}

} // namespace

QByteArray DecryptBytes(const QByteArray& line, int shift, int* failedAt)
{
    const QByteArray key = KeyBytes();
    const int m = int(key.size());
    QByteArray out;
    out.reserve(line.size());
    if (failedAt)
        *failedAt = 0;
    for (int i = 1; i <= line.size(); ++i) {
        const int a = static_cast<unsigned char>(line[i - 1]);
        // The first character goes with the key's second one, the m-th with the first.
        const int k = static_cast<unsigned char>(key[i % m]);
        int e = static_cast<qint16>(a - k - shift);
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

QString Decrypt(const QByteArray& line, int shift, int* failedAt)
{
    int failed = 0;
    const QByteArray clear = DecryptBytes(line, shift, &failed);
    if (failedAt)
        *failedAt = failed;
    return failed ? QString() : FromAnsi(clear);
}

void LogSkippedNotes(const QString& place, const QString& many, const QStringList& notes)
{
    if (notes.isEmpty())
        return;
    if (notes.size() == 1) {
        LogEntry(place, QString(), notes.front());
        return;
    }
    LogEntry(place, QString(), many.arg(notes.size()) + notes.front());
}

void LogSkippedLines(const QString& place, const QString& fileName, const QStringList& notes)
{
    LogSkippedNotes(place, fileName + QStringLiteral(" : %1 lignes ignorées ; la première : "), notes);
}

bool EncryptBytes(const QByteArray& clear, int shift, QByteArray& out, int* failedAt)
{
    const QByteArray key = KeyBytes();
    const int m = int(key.size());
    out.clear();
    out.reserve(clear.size());
    if (failedAt)
        *failedAt = 0;
    for (int i = 1; i <= clear.size(); ++i) {
        const int p = static_cast<unsigned char>(clear[i - 1]);
        const int k = static_cast<unsigned char>(key[i % m]);
        // Two cipher codes can give p back: the direct one (only when p is not below the shift)
        // and the one that goes through the wrap-around of the decoding.
        const int direct = p + k + shift;
        const int wrapped = p + k + 2 * shift - 256;
        int a = -1;
        if (p >= shift && direct <= 255 && !UnsafeCipherByte(direct))
            a = direct;
        else if (wrapped >= 0 && wrapped <= 255 && !UnsafeCipherByte(wrapped))
            a = wrapped;
        if (a < 0) {
            if (failedAt)
                *failedAt = i;
            out.clear();
            return false;
        }
        out.append(static_cast<char>(a));
    }
    return true;
}

QList<QByteArray> CatalogueLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            lines.append(bytes.mid(start, i - start));
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

CatalogueRecords ReadCatalogueRecords(const QByteArray& bytes, const QString& fileName,
                                      const QString& logPlace,
                                      const std::function<bool(const QString& text, QString& reason)>& parse)
{
    CatalogueRecords result;
    const QList<QByteArray> lines = CatalogueLines(bytes);
    result.lineCount = int(lines.size());
    int number = 0;
    for (const QByteArray& raw : lines) {
        ++number;
        int failedAt = 0;
        const QString text = Decrypt(raw, KCatalogueShift, &failedAt);
        QString reason;
        if (failedAt)
            reason = QStringLiteral("ligne illisible au caractère %1").arg(failedAt);
        else if (parse(text, reason))
            continue;
        if (reason.isEmpty())
            continue; // no ";" at all: not a record, nothing damaged
        result.skipped << fileName + QStringLiteral(" ligne %1 ignorée : ").arg(number) + reason;
    }
    LogSkippedLines(logPlace, fileName, result.skipped);
    return result;
}

CatalogueFile ReadCatalogue(const QString& fileName)
{
    CatalogueFile result;
    G_ParFile = G_DataPath + u'/' + fileName;
    QByteArray bytes;
    if (!Files::Read(G_ParFile, bytes).Done())
        return result;
    result.found = true;
    result.lineCount = ReadCatalogueRecords(bytes, fileName, QStringLiteral("Decrypt dans Routines"),
                                            [&result](const QString& text, QString&) {
                                                if (!text.contains(u';'))
                                                    return false;
                                                QStringList fields = text.split(u';');
                                                fields.removeLast();
                                                result.records.push_back(fields);
                                                return true;
                                            })
                           .lineCount;
    return result;
}

bool CatalogueNumberReads(const QString& field)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([EeDd][-+]?\\d+)?\\s*$"));
    if (!number.match(field).hasMatch())
        return true; // a text field: nothing to read
    double v = 0;
    try {
        v = Val(field);
    } catch (const RunError&) {
        return false;
    }
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

bool LooksLikeCatalogue(const QByteArray& bytes)
{
    int records = 0;
    for (const QByteArray& raw : CatalogueLines(bytes)) {
        int failed = 0;
        const QByteArray clear = DecryptBytes(raw, KCatalogueShift, &failed);
        if (failed)
            return false;
        for (char c : clear)
            if (static_cast<unsigned char>(c) < 32)
                return false;
        if (!clear.contains(';'))
            continue;
        ++records;
        // A figure the readers would have to skip means the file is not what the server should hold.
        for (const QString& field : FromAnsi(clear).split(u';'))
            if (!CatalogueNumberReads(field))
                return false;
    }
    return records > 0;
}

QString Field(const QStringList& record, int index)
{
    return index >= 0 && index < record.size() ? record[index] : QString();
}
