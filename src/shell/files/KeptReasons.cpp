#include "KeptReasons.h"

#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/LinkedWork.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace {

// Whether a file of the data folder stands there, looked at without following a link: a link under a
// kept name may lead into a share that does not answer.
bool Stands(const QString& path)
{
    return StandsAsLink(path) || Files::Exists(path);
}

// The note, named for what it holds; the one earlier versions kept the reasons in alone is read when
// it is the only one, and leaves once the note is written.
QString KeptNote(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/.pelvarion-ordre-et-raisons");
}

QString EarlierReasonNote(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/.pelvarion-log-book-raisons");
}

struct Kept {
    QString name;
    qint64 place = 0;
    QString reason;
    bool operator==(const Kept&) const = default;
};

struct Note {
    qint64 last = 0; // the last place given, whether its file is still there or not
    QList<Kept> files;
    bool operator==(const Note&) const = default;
};

// The note's lines, in the order written; never through a link. "\t<last place>" first, then
// "<name>\t<place>\t<reason>" for each file; the earlier note's lines are "<name>\t<reason>".
Note ReadNote(const QString& dataFolder)
{
    Note note;
    QByteArray bytes;
    if (ReadOwnRegularFile(KeptNote(dataFolder), bytes)) {
        for (const QString& line : ReadRecordLines(bytes)) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() < 2)
                continue;
            bool number = false;
            const qint64 place = fields[1].toLongLong(&number);
            if (!number || place < 0)
                continue;
            if (fields[0].isEmpty())
                note.last = std::max(note.last, place);
            else
                note.files.append({fields[0], place, fields.mid(2).join(u'\t')});
            note.last = std::max(note.last, place);
        }
        return note;
    }
    if (!ReadOwnRegularFile(EarlierReasonNote(dataFolder), bytes))
        return note;
    for (const QString& line : ReadRecordLines(bytes)) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab > 0)
            note.files.append({line.left(tab), 0, line.mid(tab + 1)});
    }
    return note;
}

void WriteNote(const QString& dataFolder, const Note& note)
{
    const QString path = KeptNote(dataFolder);
    if (StandsAsLink(path))
        return;
    QStringList lines;
    lines << u'\t' + QString::number(note.last);
    for (const Kept& kept : note.files)
        lines << kept.name + u'\t' + QString::number(kept.place) + u'\t' + kept.reason;
    if (!WriteFileAtomically(path, JoinAnsiLines(lines)))
        return;
    const QString earlier = EarlierReasonNote(dataFolder);
    if (!StandsAsLink(earlier) && Files::Exists(earlier))
        Files::Remove(earlier);
}

} // namespace

void NoteKeptReason(const QString& dataFolder, const QString& keptName, const QString& reason)
{
    Note note = ReadNote(dataFolder);
    QList<Kept> files;
    for (const Kept& kept : std::as_const(note.files))
        if (kept.name != keptName && Stands(dataFolder + u'/' + kept.name))
            files << kept;
    note.files = files;
    ++note.last;
    note.files.append({keptName, note.last, reason});
    WriteNote(dataFolder, note);
}

QString KeptReason(const QString& dataFolder, const QString& keptName)
{
    for (const Kept& kept : ReadNote(dataFolder).files)
        if (kept.name == keptName)
            return kept.reason;
    return {};
}

qint64 KeptPlace(const QString& dataFolder, const QString& keptName)
{
    for (const Kept& kept : ReadNote(dataFolder).files)
        if (kept.name == keptName)
            return kept.place;
    return 0;
}

void SortByKeptPlace(const QString& dataFolder, QStringList& names)
{
    if (names.size() < 2)
        return;
    QHash<QString, qint64> places;
    for (const Kept& kept : ReadNote(dataFolder).files)
        places.insert(kept.name, kept.place);
    std::stable_sort(names.begin(), names.end(), [&places](const QString& a, const QString& b) {
        return places.value(a) < places.value(b);
    });
}

void ForgetGoneKeptReasons(const QString& dataFolder)
{
    const Note before = ReadNote(dataFolder);
    if (before.files.isEmpty())
        return;
    Note note;
    note.last = before.last;
    for (const Kept& kept : before.files)
        if (Stands(dataFolder + u'/' + kept.name))
            note.files << kept;
    if (note != before)
        WriteNote(dataFolder, note);
}
