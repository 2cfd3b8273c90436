/*
 * Reads the tank catalogue line by line: ReadTankTable decodes each line, ParseTankLine cuts it
 * into a record, and lines that fail are logged instead of stopping the read. OverflowListPosition
 * then translates a record's overflow code into a list position.
 */
#include "tankcatalogue.h"

#include "shell/core/Catalogue.h"
#include "shell/core/Numeric.h"

#include <cmath>

namespace Distribution {

namespace {

constexpr int MaxLines = 32767;

// Val rounded to a 16-bit whole number, halves to even.
// A figure beyond the double range (1E400) reads as NaN: the line is damaged, not the whole table.
std::optional<int> Short(const QString& text)
{
    const double v = ValOrNaN(text);
    // A first sieve only: 32767.5 passes it, rounds to the even 32768 and is refused below, while
    // −32768.5 rounds to −32768 and is kept.
    if (!std::isfinite(v) || v > 32767.5 || v < -32768.5)
        return std::nullopt;
    const double r = std::nearbyint(v);
    if (r > 32767 || r < -32768)
        return std::nullopt;
    return static_cast<int>(r);
}

std::optional<float> Single(const QString& text)
{
    const double v = ValOrNaN(text);
    // The bound lies just under the largest float, so the conversion cannot overflow.
    if (!std::isfinite(v) || std::fabs(v) > 3.4e38)
        return std::nullopt;
    return static_cast<float>(v);
}

} // namespace

std::optional<TankRecord> ParseTankLine(const QString& decoded)
{
    QList<qsizetype> cuts;
    qsizetype from = 0;
    for (int k = 0; k < 9; ++k) {
        const qsizetype at = decoded.indexOf(u';', from);
        if (at < 0)
            return std::nullopt;
        cuts.append(at);
        from = at + 1;
    }
    // The second field runs from after cuts[0] up to cuts[1]. Any further ";" stays in the tenth.
    auto field = [&](int n) { // 1-based; the tenth is the whole rest of the line
        const qsizetype start = n == 1 ? 0 : cuts[n - 2] + 1;
        return n == 10 ? decoded.mid(start) : decoded.mid(start, cuts[n - 1] - start);
    };
    TankRecord t;
    t.name = field(1);
    const auto length = Single(field(2)), width = Single(field(3)), glass = Single(field(5));
    const auto height = Short(field(4)), belt1 = Short(field(6)), belt2 = Short(field(7)),
               pos = Short(field(8)), over1 = Short(field(9)), over2 = Short(field(10));
    // One unreadable figure rejects the whole line, so a record is never half filled.
    if (!length || !width || !glass || !height || !belt1 || !belt2 || !pos || !over1 || !over2)
        return std::nullopt;
    t.length = *length;
    t.width = *width;
    t.height = *height;
    t.glass = *glass;
    t.belt1 = *belt1;
    t.belt2 = *belt2;
    t.overflowPos = *pos;
    t.overflow1 = *over1;
    t.overflow2 = *over2;
    return t;
}

TankTable ReadTankTable(const QByteArray& bytes)
{
    TankTable table;
    const QList<QByteArray> lines = CatalogueLines(bytes);
    table.lineCount = static_cast<int>(std::min<qsizetype>(lines.size(), MaxLines));
    QStringList skipped;
    for (int k = 0; k < table.lineCount; ++k) {
        // Stays 0 when the line decodes. A decoded line that does not parse is reported only if it
        // contains a ";"; others, such as blank ones, are dropped silently. Either way it still
        // counts in lineCount.
        int failedAt = 0;
        const QString decoded = Decrypt(lines[k], KCatalogueShift, &failedAt);
        if (failedAt)
            skipped << QStringLiteral("ligne %1 ignorée : ligne illisible au caractère %2").arg(k + 1).arg(failedAt);
        else if (auto record = ParseTankLine(decoded))
            table.records.push_back(*record);
        else if (decoded.contains(u';'))
            skipped << QStringLiteral("ligne %1 ignorée : ").arg(k + 1) + decoded;
    }
    LogSkippedLines(QStringLiteral("Tanks.key"), QStringLiteral("Tanks.key"), skipped);
    return table;
}

int OverflowListPosition(const TankRecord& tank)
{
    if (tank.overflow1 == 0 || tank.overflow2 == 0)
        return 0;
    // Catalogue codes and list positions differ: centre is 0 here but 2 in the list. The results
    // 0, 1 and 3 agree with the survPos values that OverflowOfSection tests.
    switch (tank.overflowPos) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 3;
    default: return -2;
    }
}

} // namespace Distribution
