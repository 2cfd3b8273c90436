#include "datafile.h"

#include "logrecord.h"

#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Logbook {

namespace {

std::function<bool()>& CommitHook()
{
    static std::function<bool()> hook;
    return hook;
}

// The items of one list line: a quoted item loses its quotes, an unquoted one ends at "," (blanks
// around it dropped).
QStringList ListItems(const QString& line)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && line[i] == u' ')
            ++i;
        QString item;
        if (i < n && line[i] == u'"') {
            const qsizetype close = line.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? n : close;
            item = line.mid(i + 1, end - i - 1);
            i = end + 1;
            while (i < n && line[i] != u',')
                ++i;
        } else {
            const qsizetype comma = line.indexOf(u',', i);
            const qsizetype end = comma < 0 ? n : comma;
            item = line.mid(i, end - i).trimmed();
            i = end;
        }
        items << item;
        if (i < n && line[i] == u',')
            ++i;
        else
            break;
    }
    return items;
}

QString Quoted(QString text)
{
    text.remove(u'"');
    return u'"' + text + u'"';
}

} // namespace

QString ConvertLine(const QString& line, bool addRh2)
{
    QString l = line;
    // A record of an old version without time: the date keeps its ten characters.
    if (l.indexOf(u':') != 13 && l.size() >= 20)
        l = l.left(10) + QStringLiteral(" 00:00:00 ") + l.mid(20);
    if (addRh2) {
        const double pHm = SafeVal(l.mid(41, 7));
        const double pHs = SafeVal(l.mid(48, 7));
        const double orp = SafeVal(l.mid(83, 7));
        QString rh2 = kBlankValue;
        const std::optional<double> value = RecordRH2(pHm, pHs, orp);
        if (value) {
            const QString text = FormatNumber(*value, QStringLiteral("00.0")) + QStringLiteral("   ");
            if (text.size() <= kValueWidth)
                rh2 = text.leftJustified(kValueWidth, u' ');
        }
        if (l.size() < 115)
            l = l.leftJustified(115, u' ');
        l = l.left(115) + rh2 + l.mid(115);
    }
    return l;
}

namespace {

bool IsGoalsKeyword(const QString& keyword)
{
    return keyword == QStringLiteral("GoalSal") || keyword == QStringLiteral("Goal");
}

// The codes header: the codes of the ten fixed parameters come first in every version.
bool IsHeaderLine(const QString& line)
{
    return line.startsWith(QStringLiteral("TmiTmxSal"));
}

// Whether a record line already carries the seven-column rH2 field after its values: a number of
// the "00.0" shape or blanks, then the end of the line or the three blanks before the comment.
bool HasRh2Field(const QString& line)
{
    const int at = kRh2Column - 1;
    if (line.size() < at + kValueWidth)
        return false;
    if (line.size() > at + kValueWidth && !line.mid(at + kValueWidth, 3).startsWith(QStringLiteral("   ")))
        return false;
    const QString field = line.mid(at, kValueWidth);
    const QString text = field.trimmed();
    if (text.isEmpty())
        return true;
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 1 || dot != text.size() - 2)
        return false;
    for (qsizetype k = 0; k < text.size(); ++k)
        if (k != dot && !(text[k].isDigit() && text[k].unicode() < 128))
            return false;
    return true;
}

} // namespace

DataFileContent ParseDataFile(const QByteArray& bytes)
{
    DataFileContent content;
    // Line ends of any kind, and a byte-order mark in front dropped: it is no part of the goals line.
    const QStringList lines = ReadRecordLines(bytes);
    // Each line is placed by its shape, wherever it stands: the first goals line, the first codes
    // header, the records (a record begins with its date); anything else is kept aside as it was.
    bool haveGoals = false;
    std::optional<QString> header;
    QStringList candidates;
    for (const QString& raw : lines) {
        if (raw.trimmed().isEmpty())
            continue; // an empty line holds nothing to keep
        if (!haveGoals) {
            const QStringList items = ListItems(raw);
            const QString keyword = items.value(0);
            if (IsGoalsKeyword(keyword)) {
                std::optional<QString>* targets[] = {&content.goal11, &content.goal12, &content.goal13,
                                                     &content.goal3, &content.tolerance};
                const int count = keyword == QStringLiteral("GoalSal") ? 5 : 3;
                for (int k = 0; k < count && k + 1 < items.size(); ++k)
                    *targets[k] = items[k + 1];
                haveGoals = true;
                continue;
            }
        }
        if (!header && IsHeaderLine(raw)) {
            header = raw;
            continue;
        }
        candidates << raw;
    }
    if (header && header->size() > 33)
        content.userCode = header->mid(30, 3);
    // Only a header of the layout before rH2 asks for the conversion, and never for a line that
    // already has the field: a file that lost its header is today's layout.
    const bool oldLayout = header && !header->endsWith(QStringLiteral("rH2"));
    for (const QString& raw : candidates) {
        // A line too short for a date and the values, or without a readable date, is no record:
        // converting it would only damage it further, so it is kept as it was.
        const QString line = raw.size() < 20 ? QString() : ConvertLine(raw, oldLayout && !HasRh2Field(raw));
        if (line.isEmpty() || !LineDate(line).isValid()) {
            content.damagedLines << UnreadLine{raw, int(content.records.size()),
                                               content.records.isEmpty() ? QString()
                                                                         : content.records.last()};
            continue;
        }
        content.records << line;
    }
    return content;
}

QStringList Texts(const QList<UnreadLine>& lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const UnreadLine& l : lines)
        texts << l.text;
    return texts;
}

QList<UnreadLine> PlaceUnreadLines(const QStringList& records, const QList<UnreadLine>& lines)
{
    const int count = int(records.size());
    QList<UnreadLine> placed;
    if (lines.isEmpty())
        return placed;
    placed.reserve(lines.size());
    // Where each record stands (a file of years holds thousands, and may hold many such lines).
    QHash<QString, QList<int>> places;
    for (int k = 0; k < count; ++k)
        places[records[k]] << k + 1;
    for (const UnreadLine& l : lines) {
        int at = std::clamp(l.after, 0, count);
        // The record it followed, the nearest to its old place when the same record stands twice;
        // when none holds it any more, the same count of records before it.
        if (const auto found = places.constFind(l.previous);
            !l.previous.isEmpty() && found != places.cend()) {
            int best = found->first();
            for (int p : *found)
                if (std::abs(p - l.after) < std::abs(best - l.after))
                    best = p;
            at = best;
        }
        placed << UnreadLine{l.text, at, at > 0 ? records[at - 1] : QString()};
    }
    // In file order, those of one place in the order they were read.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const UnreadLine& a, const UnreadLine& b) { return a.after < b.after; });
    return placed;
}

bool IsWholeDataFile(const QByteArray& bytes)
{
    // Every save ends its last line, so a copy cut on its way ends inside a line. A whole copy is
    // what a save wrote: the goals line and the header first, then the records with, in their
    // places, the lines the reader keeps aside; those are the keeper's file as it was, restored as
    // they stood, as a save of the file in place writes them back.
    if (!bytes.endsWith("\r\n"))
        return false;
    const QStringList lines = ReadRecordLines(bytes);
    return lines.size() >= 2 && lines[0].startsWith(QStringLiteral("\"GoalSal\",")) &&
           IsHeaderLine(lines[1]) && lines[1].endsWith(QStringLiteral("rH2"));
}

QString GoalsLine(const DataFileOutput& out)
{
    return QStringLiteral("\"GoalSal\",") + Quoted(out.goal11) + u',' + Quoted(out.goal12) + u',' +
           Quoted(out.goal13) + u',' + Quoted(out.goal3) + u',' + Quoted(out.tolerance);
}

QString HeaderLine(const std::array<QString, 14>& codes)
{
    QString header;
    for (int i = 1; i <= kParams; ++i)
        header += codes[size_t(i)].left(3).leftJustified(3, u' ');
    return header + QStringLiteral("rH2");
}

QByteArray DataFileBytes(const DataFileOutput& out)
{
    QStringList lines;
    lines << GoalsLine(out) << HeaderLine(out.codes);
    const QList<UnreadLine> unread = PlaceUnreadLines(out.records, out.damagedLines);
    qsizetype next = 0;
    for (int k = 0; k <= int(out.records.size()); ++k) {
        for (; next < unread.size() && unread[next].after == k; ++next)
            lines << unread[next].text;
        if (k < out.records.size())
            lines << out.records[k];
    }
    return JoinAnsiLines(lines);
}

FileOutcome WriteDataFile(const QString& path, const QByteArray& bytes, ReplacedVersion* replaced)
{
    // A read-only file is saved over all the same, as the user asked for the save (a file not there
    // yet has no mode to change).
    if (!Files::LiesAway(path))
        Files::MakeWritable(path);
    Files::WriteOptions options;
    options.beforeCommit = CommitHook();
    options.replaced = replaced;
    return Files::Write(path, bytes, options);
}

GuardedSave SaveDataFile(const QString& path, const QByteArray& bytes, const ReadStamp& read)
{
    return SaveDataFile(path, bytes, read, read);
}

GuardedSave SaveDataFile(const QString& path, const QByteArray& bytes, const ReadStamp& read,
                         const ReadStamp& tried)
{
    GuardedSave result;
    // On a share, the write alone asks it, in a helper within the bound (a change of mode here would
    // wait on the share itself): the file keeps its mode there.
    const bool away = Files::LiesAway(path);
    if (!away)
        Files::MakeWritable(path);
    // Whatever stands under the name when the new file takes it comes out under a name of its own,
    // and stays there unless it is what the window read: a version another writer saved at any time
    // since, up to that very instant, is kept whole.
    ReplacedVersion replaced;
    // On a share, the name is chosen by the write itself, in its helper: it looks at the share.
    if (away)
        replaced.keepLike = OtherVersionBase(path);
    else
        replaced.keepAs = OtherVersionPath(path);
    for (const ReadStamp& stamp : {read, tried})
        if (stamp.existed && !replaced.knownDigests.contains(stamp.digest))
            replaced.knownDigests << stamp.digest;
    replaced.known = [&read, &tried](const QByteArray& old) {
        const ReadStamp stamp = ReadStamp::Of(old);
        return stamp == read || stamp == tried;
    };
    Files::WriteOptions options;
    options.beforeCommit = CommitHook();
    options.replaced = &replaced;
    const FileOutcome outcome = Files::Write(path, bytes, options);
    const bool written = outcome.Done();
    result.written = outcome;
    // Told only of a copy that has its name: the file itself, whole whatever its writer still adds.
    // A copy of what the window read, kept only for want of a lease, is the program's own.
    result.keptAs = replaced.Others();
    for (const QString& kept : std::as_const(result.keptAs))
        LogEntry(QStringLiteral("Enregistrement"), QString(),
                 path +
                     QStringLiteral(" modifié par un autre programme depuis sa lecture : cette version est "
                                    "conservée sous ") +
                     kept);
    // A failure once the new file has its name (the folder's sync) leaves that file in place: the
    // window's records are what the name holds, which the next save must know as its own.
    result.outcome = written            ? GuardedSave::Saved
                     : replaced.placed  ? GuardedSave::NotConfirmed
                     : replaced.emptied ? GuardedSave::NameEmpty
                     : replaced.refused ? GuardedSave::OtherNotKept
                                        : GuardedSave::NotWritten;
    if (!written)
        result.cause = WriteFailureCause(outcome.error);
    if (replaced.emptied)
        result.setAside = replaced.kept ? replaced.keepAs : QString();
    return result;
}

void SetDataFileCommitHook(std::function<bool()> hook)
{
    CommitHook() = std::move(hook);
}

} // namespace Logbook
