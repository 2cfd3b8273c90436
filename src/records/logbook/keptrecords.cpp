#include "keptrecords.h"

#include "logrecord.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace Logbook {

namespace {

QString KeptPrefix(const QString& tank)
{
    return QStringLiteral("Log Book ") + (tank == QStringLiteral("0") ? QString() : tank + u' ') +
           QStringLiteral("non enregistré ");
}

QString Trimmed(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

QString ShownValue(const QString& field)
{
    const QString value = field.trimmed();
    return value.isEmpty() ? QStringLiteral("non mesuré") : value;
}

} // namespace

QString KeptFileName(const QString& tank, const QDateTime& when)
{
    return KeptPrefix(tank) + when.toString(QStringLiteral("yyyyMMdd-hhmmss")) + QStringLiteral(".par");
}

QStringList KeptFileNames(const QString& dataFolder, const QString& tank)
{
    // Only the names a closing gives: "Log Book 1 non enregistré …" is never tank 12's, nor a copy the
    // keeper made under another name.
    static const QRegularExpression stamp(QStringLiteral("^\\d{8}-\\d{6}\\.par$"));
    const QString prefix = KeptPrefix(tank);
    QStringList names;
    for (const QString& name : QDir(dataFolder).entryList({prefix + u'*'}, QDir::Files, QDir::Name))
        if (name.startsWith(prefix) && stamp.match(name.mid(prefix.size())).hasMatch())
            names << name;
    // The stamp's digits sort as the moments they name.
    names.sort();
    return names;
}

bool SameRecord(const QString& a, const QString& b)
{
    return Trimmed(a) == Trimmed(b);
}

KeptMerge MergeKept(const QStringList& held, const QStringList& kept, const KeptChooser& choose)
{
    KeptMerge merge;
    merge.records = held;
    for (const QString& record : kept) {
        if (Trimmed(record).isEmpty())
            continue;
        if (std::any_of(merge.records.begin(), merge.records.end(),
                        [&record](const QString& r) { return SameRecord(r, record); }))
            continue;
        const QString key = SortKey(record);
        const auto same = std::find_if(merge.records.begin(), merge.records.end(),
                                       [&key](const QString& r) { return SortKey(r) == key; });
        if (same != merge.records.end()) {
            switch (choose(*same, record)) {
            case KeptChoice::Kept:
                *same = record;
                ++merge.replaced;
                break;
            case KeptChoice::Undecided: ++merge.undecided; break;
            case KeptChoice::Tank: break;
            }
            continue;
        }
        // Before the first record it is newer than: the tank's own order stays as it was.
        const auto place = std::find_if(merge.records.begin(), merge.records.end(),
                                        [&key](const QString& r) { return SortKey(r) < key; });
        merge.records.insert(place, record);
        ++merge.added;
    }
    return merge;
}

QStringList RecordDifferences(const QString& held, const QString& kept, const QStringList& codes)
{
    QStringList lines;
    for (int i = 1; i <= kParams; ++i) {
        const QString a = ValueField(held, i).trimmed();
        const QString b = ValueField(kept, i).trimmed();
        if (a != b)
            lines << codes.value(i - 1, QString::number(i)).trimmed() + QStringLiteral(" : ") + ShownValue(a) +
                         QStringLiteral(" dans le bac, ") + ShownValue(b) + QStringLiteral(" conservé");
    }
    const QString commentHeld = LineComment(held);
    const QString commentKept = LineComment(kept);
    if (commentHeld != commentKept)
        lines << QStringLiteral("Commentaire : « ") + commentHeld + QStringLiteral(" » dans le bac, « ") +
                     commentKept + QStringLiteral(" » conservé");
    return lines;
}

} // namespace Logbook
