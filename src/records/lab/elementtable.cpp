/*
 * Builds the element table from the stored catalogue and provides the helpers that read numbers
 * and format norms. ReadElementTable fetches the bytes, ElementTableFromBytes splits and decodes
 * them, and FromClearLines fills the rows; ElementTableFromClearLines joins at that last stage
 * with text already decoded. Lines that cannot be used are collected on the way and handed to the
 * log together, so a damaged line does not stop the load.
 */
#include "elementtable.h"

#include "shell/core/Catalogue.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/files/Door.h"

#include <cmath>
#include <limits>

namespace Lab {

QList<QByteArray> StoredLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    const qsizetype length = bytes.size();
    // "A", CR, LF, "B" yields only "A", because the position ends on the last of the four bytes;
    // with "BC" instead, both lines are read.
    qsizetype pos = 0;
    // The read position is compared with the length before each line: after the line before it, a
    // single trailing byte leaves the position on the last byte and is never read.
    while (pos < length - 1) {
        qsizetype end = pos;
        while (end < length && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        lines.append(bytes.mid(pos, end - pos));
        // CR followed by LF is taken as one line end; treated separately they would add an empty
        // line, which the element count includes.
        if (end < length && bytes[end] == '\r') {
            ++end;
            if (end < length && bytes[end] == '\n')
                ++end;
        } else if (end < length && bytes[end] == '\n') {
            ++end;
        }
        pos = end;
    }
    return lines;
}

double SafeVal(const QString& text)
{
    return ValOrNaN(text);
}

namespace {

// The table of the clear lines, the lines passed over noted in `skipped`.
ElementTable FromClearLines(const QStringList& lines, QStringList& skipped)
{
    ElementTable t;
    t.found = true;
    // 43 lines give 41 elements. Fewer than two lines make this negative, which n() turns into 0.
    t.count = int(lines.size()) - 2;
    bool headerRead = false;
    // The row being filled. The header leaves it at 0 and the laboratory row moves it on, so the
    // first element lands in row 1.
    int r = 0;
    for (const QString& s : lines) {
        if (!s.contains(u';'))
            continue;
        const QStringList fields = s.split(u';');
        const int separators = int(fields.size()) - 1;
        // The number of ";" required: the header has no category field, so it needs one fewer.
        const int needed = headerRead ? 9 : 8;
        double norm = 0;
        if (headerRead && separators >= 9) {
            norm = SafeVal(fields[8]);
            // The category is the leading number of the rest of the line, ";" included.
            const QString rest = fields.mid(9).join(u';');
            const double category = SafeVal(rest);
            // An overlarge number reads as NaN and is caught here too; bounding the category first
            // keeps its conversion to int in range.
            if (!std::isfinite(norm) || !std::isfinite(category) || std::fabs(category) > 32767) {
                ++t.skipped;
                skipped << QStringLiteral("ligne illisible passée : ") + s;
                continue;
            }
            // Rows past the last element are still counted in r but not stored, since the array
            // ends at ElementCount.
            if (r <= ElementCount) {
                t.rows[std::size_t(r)].norm = norm;
                t.rows[std::size_t(r)].category = int(CLng(category));
            }
        }
        if (separators < needed) {
            ++t.skipped;
            skipped << QStringLiteral("ligne incomplète passée : ") + s;
            continue;
        }
        if (r <= ElementCount) {
            LabElement& e = t.rows[std::size_t(r)];
            e.symbol = fields[0];
            // Field 0 is the symbol, 1 to 6 the laboratory labels, 7 the name, 8 the norm and the
            // rest the category.
            for (int k = 0; k < LaboratoryCount; ++k)
                e.labels[std::size_t(k)] = fields[k + 1];
            e.name = fields[7];
        }
        if (!headerRead) {
            // The header only fills row 0 until the laboratory row replaces it.
            headerRead = true;
            continue;
        }
        ++r;
    }
    return t;
}

void LogPassedOver(const QStringList& skipped)
{
    LogSkippedLines(QStringLiteral("Labos.key"), QStringLiteral("Labos.key"), skipped);
}

} // namespace

ElementTable ElementTableFromClearLines(const QStringList& lines)
{
    QStringList skipped;
    ElementTable t = FromClearLines(lines, skipped);
    LogPassedOver(skipped);
    return t;
}

ElementTable ElementTableFromBytes(const QByteArray& bytes)
{
    QStringList clear;
    QStringList skipped;
    for (const QByteArray& line : StoredLines(bytes)) {
        int failedAt = 0;
        // The line is appended even when decoding fails, which keeps the line count intact and
        // makes clear.size() its number, counted from 1, in the message below.
        clear.append(Decrypt(line, KCatalogueShift, &failedAt));
        if (failedAt)
            skipped << QStringLiteral("ligne %1 illisible au caractère %2 passée").arg(clear.size()).arg(failedAt);
    }
    ElementTable t = FromClearLines(clear, skipped);
    LogPassedOver(skipped);
    return t;
}

ElementTable ReadElementTable()
{
    // The global path is set before the read, so it names this catalogue even when the read fails.
    G_ParFile = G_DataPath + QStringLiteral("/Labos.key");
    QByteArray bytes;
    // The default table has found false and n() 0, so loops over the elements do not run.
    if (!Files::Read(G_ParFile, bytes).Done())
        return {};
    return ElementTableFromBytes(bytes);
}

QString NormPattern(double value)
{
    // Negative values take this branch too, so -5 is written with three decimals.
    if (value < 1)
        return QStringLiteral("0.000;0.000;0");
    if (value < 10)
        return QStringLiteral("0.00;0.00;0");
    if (value < 100)
        return QStringLiteral("00.0;00.0;0");
    return QStringLiteral("000;000;0");
}

QString NormText(double value)
{
    return FormatNumber(value, NormPattern(value));
}

int CategoryColour(int category)
{
    if (category < 0)
        return 255;
    if (category == 0)
        return 255 * 65536;
    return 0;
}

} // namespace Lab
