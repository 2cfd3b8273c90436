/*
 * Turns the LED catalogue file into numbered records. ReadLedCatalogue loads the bytes and logs
 * what was skipped; ReadLedCatalogueBytes does the work in between, cutting the bytes with
 * LedLines, decoding each line and handing it to ParseLedLine. Damaged lines do not stop the
 * reading: they are collected as notes while the good records close up from entry 1.
 * PeakWavelength works on a record's name alone.
 */
#include "ledcatalogue.h"

#include "shell/core/Catalogue.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/files/Door.h"

#include <QRegularExpression>
#include <cmath>

namespace Led {

// The static record lets a reference be returned for any index. A catalogue whose file could not
// be read has no entries at all, so even at(0) takes this path.
const LedRecord& LedCatalogue::at(int j) const
{
    static const LedRecord empty;
    if (j < 0 || j >= int(entries.size()))
        return empty;
    return entries[size_t(j)];
}

// The values are gathered in a local record and copied to out at the very end, so a line that
// fails leaves out untouched.
bool ParseLedLine(const QString& decoded, LedRecord& out, QString* why)
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (why)
        why->clear();
    const QStringList fields = decoded.split(u';');
    // Splitting text without a ";" gives one field, even when the text is empty. The reason stays
    // empty, which is how the caller tells such a line from a damaged one.
    if (fields.size() == 1)
        return false; // no LED on this line
    if (fields.size() != 10)
        return fail(QStringLiteral("%1 champs au lieu de 10").arg(fields.size()));
    LedRecord r;
    r.Name = fields[0];
    double numbers[8];
    for (int i = 0; i < 8; ++i) {
        try {
            numbers[i] = Val(fields[i + 1]);
        } catch (const RunError&) {
            // The message counts fields from 1 with the name as the first: a bad voltage factor is
            // i = 2, read from fields[3] and reported as field 4.
            return fail(QStringLiteral("nombre hors limites au champ %1").arg(i + 2));
        }
    }
    r.Efficacy = numbers[0];
    r.RadiantEfficiency = numbers[1];
    r.VoltageFactor = numbers[2];
    r.MaxCurrent = numbers[3];
    r.Spare = numbers[4];
    r.Red = numbers[5];
    r.Green = numbers[6];
    r.Blue = numbers[7];
    // At most six digits, so toInt cannot overflow before the 16-bit test: "1.5" fails this
    // pattern, while "99999" matches and is refused by the range.
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?\\d{1,6})\\s*$"));
    const QRegularExpressionMatch m = whole.match(fields[9]);
    if (!m.hasMatch())
        return fail(QStringLiteral("type de spectre non entier"));
    const int type = m.captured(1).toInt();
    if (type < -32768 || type > 32767)
        return fail(QStringLiteral("type de spectre hors limites"));
    r.SpectrumType = type;
    out = r;
    return true;
}

QList<QByteArray> LedLines(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    const qsizetype n = bytes.size();
    qsizetype p = 0;
    // A line is read while at least two bytes remain: a lone last byte is left out.
    while (p < n - 1) {
        qsizetype e = p;
        while (e < n && bytes[e] != '\r' && bytes[e] != '\n')
            ++e;
        lines.append(bytes.mid(p, e - p));
        // CR LF is taken as one line end; counted as two, it would add an empty line after each
        // real one and raise LedCount. "ab", CR LF, LF, "cd" gives "ab", an empty line and "cd".
        if (e < n && bytes[e] == '\r') {
            ++e;
            if (e < n && bytes[e] == '\n')
                ++e;
        } else if (e < n) {
            ++e;
        }
        p = e;
    }
    return lines;
}

LedCatalogue ReadLedCatalogueBytes(const QByteArray& bytes)
{
    LedCatalogue cat;
    cat.found = true;
    QList<QByteArray> lines = LedLines(bytes);
    if (lines.size() > kMaxLedLines) {
        cat.skipped << QStringLiteral("(%1 lignes au-delà de %2 ignorées)")
                           .arg(lines.size() - kMaxLedLines)
                           .arg(kMaxLedLines);
        lines.resize(kMaxLedLines);
    }
    cat.LedCount = int(lines.size());
    // Sized for the case where every line holds an LED, so ++i below cannot pass the end. With
    // three lines and the second damaged, entries 1 and 2 are filled and 3 stays empty.
    cat.entries.assign(size_t(cat.LedCount) + 1, LedRecord{});
    size_t i = 0;
    int number = 0;
    for (const QByteArray& raw : lines) {
        // Counts skipped lines too, unlike i, so that a note gives the line's real place in the
        // file.
        ++number;
        int failedAt = 0;
        const QString text = Decrypt(raw, KCatalogueShift, &failedAt);
        LedRecord r;
        QString why;
        if (failedAt) {
            // Nothing of it can be shown: its place in the file says which line it was.
            cat.skipped << QStringLiteral("(ligne %1 illisible au caractère %2)").arg(number).arg(failedAt);
        } else if (ParseLedLine(text, r, &why)) {
            cat.entries[++i] = r;
        } else if (!why.isEmpty()) {
            cat.skipped << text + QStringLiteral(" (") + why + u')';
        }
    }
    return cat;
}

LedCatalogue ReadLedCatalogue()
{
    G_ParFile = G_DataPath + QStringLiteral("/LEDs.key");
    QByteArray bytes;
    if (!Files::Read(G_ParFile, bytes).Done())
        return {};
    LedCatalogue cat = ReadLedCatalogueBytes(bytes);
    QStringList notes;
    for (const QString& s : cat.skipped)
        notes << QStringLiteral("Ligne ignorée : ") + s;
    LogSkippedLines(QStringLiteral("LEDs.key"), QStringLiteral("LEDs.key"), notes);
    return cat;
}

double PeakWavelength(const QString& name)
{
    return Val(name.left(3));
}

} // namespace Led
