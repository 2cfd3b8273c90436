#include "keptrecords.h"

#include "logrecord.h"

#include "shell/files/LinkedWork.h"
#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"
#include "shell/files/KeptReasons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace Logbook {

namespace {

// "yyyyMMdd-hhmmss.par", which ends every kept file's name.
constexpr int kStampWidth = 19;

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
    // Names and kinds as the folder gives them: a link there (another tank's folder on a NAS switched
    // off) is never looked through.
    QList<FolderEntry> entries;
    Files::List(dataFolder, entries, QStringLiteral(".par"));
    for (const FolderEntry& entry : std::as_const(entries))
        if (entry.kind == EntryKind::File && entry.name.startsWith(prefix) &&
            stamp.match(entry.name.mid(prefix.size())).hasMatch())
            names << entry.name;
    // The stamp's digits sort as the moments they name, and the order of the keeper's words over them
    // where it is noted (a clock turned back an hour would have the later word's name sort first).
    names.sort();
    SortByKeptPlace(dataFolder, names);
    return names;
}

QStringList KeptFilesComingBack(const QString& dataFolder, const QString& tank)
{
    QStringList names = KeptFileNames(dataFolder, tank);
    if (tank != QStringLiteral("1"))
        return names;
    names += KeptFileNames(dataFolder, QStringLiteral("0"));
    // Oldest first across both kinds: by the stamp that ends each name.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.right(kStampWidth) < b.right(kStampWidth);
    });
    SortByKeptPlace(dataFolder, names);
    return names;
}

bool SameRecord(const QString& a, const QString& b)
{
    return Trimmed(a) == Trimmed(b);
}

bool SameValuesShown(const QString& a, const QString& b)
{
    if (SameRecord(a, b))
        return true;
    for (int i = 1; i <= kParams; ++i)
        if (ValueField(a, i).trimmed() != ValueField(b, i).trimmed())
            return false;
    return LineComment(a) == LineComment(b);
}

KeptMerge MergeKeptFiles(const QStringList& held, const QList<QStringList>& files, const KeptChooser& choose)
{
    KeptMerge merge;
    merge.records = held;
    // The tank's records by their moment: a kept file holds the whole tank, and each of its records is
    // looked up once.
    QHash<QString, QList<int>> tankAt;
    tankAt.reserve(held.size());
    for (int i = 0; i < int(held.size()); ++i)
        tankAt[SortKey(held[i])] << i;
    // The keeper's word for each moment: the records of the latest file that holds it, even where they
    // are the tank's own (a value put back as it was is a word too, and an earlier kept value is not).
    struct Word {
        int file = 0;
        QStringList records;
    };
    QHash<QString, Word> words;
    for (int f = 0; f < int(files.size()); ++f) {
        QHash<QString, QStringList> mine;
        for (const QString& record : files[f]) {
            if (Trimmed(record).isEmpty())
                continue;
            mine[SortKey(record)] << record;
        }
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            words[it.key()] = Word{f, it.value()};
    }
    // Asked newest first, as the list shows them; the moments the tank does not hold are added.
    QStringList moments = words.keys();
    std::sort(moments.begin(), moments.end(), std::greater<>());
    QList<std::pair<QString, QString>> additions; // key, record; newest first
    for (const QString& key : std::as_const(moments)) {
        const Word& word = words[key];
        const auto same = tankAt.constFind(key);
        if (same == tankAt.cend()) {
            for (const QString& record : word.records)
                additions.append({key, record});
            continue;
        }
        QString& tankRecord = merge.records[same->first()];
        for (const QString& record : word.records) {
            // The word is what the tank holds already: nothing to ask.
            if (SameValuesShown(tankRecord, record) || std::any_of(same->begin(), same->end(), [&](int i) {
                    return SameValuesShown(held[i], record);
                }))
                continue;
            switch (choose(tankRecord, record, word.file)) {
            case KeptChoice::Kept:
                tankRecord = record;
                ++merge.replaced;
                break;
            case KeptChoice::Undecided:
                ++merge.undecided;
                if (!merge.undecidedFiles.contains(word.file))
                    merge.undecidedFiles << word.file;
                break;
            case KeptChoice::Tank: ++merge.discarded; break;
            }
        }
    }
    merge.added = int(additions.size());
    if (additions.isEmpty())
        return merge;
    // Each goes before the first record of the tank it is newer than, so the tank's own order stays
    // as it was: the lowest key up to each place, which never rises, tells where with a binary search.
    QStringList lowest;
    lowest.reserve(held.size());
    for (const QString& record : held) {
        const QString key = SortKey(record);
        lowest << (lowest.isEmpty() || key < lowest.last() ? key : lowest.last());
    }
    QStringList records;
    records.reserve(held.size() + additions.size());
    qsizetype next = 0;
    // Additions newest first: their places never go back up the list.
    for (const auto& [key, record] : std::as_const(additions)) {
        const auto place = std::partition_point(lowest.cbegin(), lowest.cend(),
                                                [&key](const QString& low) { return !(low < key); });
        const qsizetype at = place - lowest.cbegin();
        for (; next < at; ++next)
            records << merge.records[next];
        records << record;
    }
    for (; next < merge.records.size(); ++next)
        records << merge.records[next];
    merge.records = records;
    return merge;
}

KeptMerge MergeKept(const QStringList& held, const QStringList& kept, const KeptChooser& choose)
{
    return MergeKeptFiles(held, {kept}, choose);
}

int LaterKeptValue(const QString& held, const QList<std::optional<QString>>& kept)
{
    // The latest file that gives one has the keeper's word, even when it is the tank's own.
    for (int f = int(kept.size()) - 1; f >= 0; --f)
        if (kept[f])
            return kept[f]->trimmed() != held.trimmed() ? f : -1;
    return -1;
}

QStringList RecordDifferences(const QString& held, const QString& kept, const QStringList& codes)
{
    QStringList lines;
    for (int i = 1; i <= kParams; ++i) {
        const QString a = ValueField(held, i).trimmed();
        const QString b = ValueField(kept, i).trimmed();
        if (a != b)
            lines << codes.value(i - 1, QString::number(i)).trimmed() + QStringLiteral(" : ") +
                         ShownValue(a) + QStringLiteral(" dans le bac, ") + ShownValue(b) +
                         QStringLiteral(" conservé");
    }
    const QString commentHeld = LineComment(held);
    const QString commentKept = LineComment(kept);
    if (commentHeld != commentKept)
        lines << QStringLiteral("Commentaire : « ") + commentHeld + QStringLiteral(" » dans le bac, « ") +
                     commentKept + QStringLiteral(" » conservé");
    return lines;
}

} // namespace Logbook
