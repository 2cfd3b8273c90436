#include "datafile.h"

#include "logrecord.h"

#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"

#include <QFile>
#include <QSaveFile>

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

DataFileContent ParseDataFile(const QByteArray& bytes)
{
    DataFileContent content;
    const QStringList lines = ReadAnsiLines(bytes);
    if (lines.isEmpty())
        return content;
    qsizetype next = 0;
    QString header;
    bool haveHeader = false;
    const QStringList first = ListItems(lines[0]);
    const QString keyword = first.value(0);
    if (keyword == QStringLiteral("GoalSal") || keyword == QStringLiteral("Goal")) {
        std::optional<QString>* targets[] = {&content.goal11, &content.goal12, &content.goal13,
                                             &content.goal3, &content.tolerance};
        const int count = keyword == QStringLiteral("GoalSal") ? 5 : 3;
        for (int k = 0; k < count && k + 1 < first.size(); ++k)
            *targets[k] = first[k + 1];
        next = 1;
        if (next < lines.size()) {
            header = lines[next++];
            haveHeader = true;
        }
    } else {
        header = keyword;
        haveHeader = true;
        next = 1;
    }
    if (haveHeader && header.size() > 33)
        content.userCode = header.mid(30, 3);
    const bool addRh2 = !header.endsWith(QStringLiteral("rH2"));
    for (; next < lines.size(); ++next) {
        const QString& raw = lines[next];
        if (raw.trimmed().isEmpty())
            continue; // an empty line holds nothing to keep
        // A line too short for a date and the values, or without a readable date, is no record:
        // converting it would only damage it further, so it is kept as it was.
        if (raw.size() < 20) {
            content.damagedLines << raw;
            continue;
        }
        const QString line = ConvertLine(raw, addRh2);
        if (!LineDate(line).isValid()) {
            content.damagedLines << raw;
            continue;
        }
        content.records << line;
    }
    return content;
}

bool IsWholeDataFile(const QByteArray& bytes)
{
    if (bytes.isEmpty() || !bytes.endsWith("\r\n"))
        return false;
    const QStringList lines = ReadAnsiLines(bytes);
    const QString first = lines.value(0);
    int headerLine = 0;
    if (first.startsWith(QStringLiteral("\"GoalSal\",")) || first.startsWith(QStringLiteral("\"Goal\",")))
        headerLine = 1;
    const QString header = lines.value(headerLine);
    if (!header.startsWith(QStringLiteral("TmiTmxSal")))
        return false;
    const DataFileContent content = ParseDataFile(bytes);
    return content.damagedLines.isEmpty();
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
    lines << out.records;
    lines << out.damagedLines;
    return JoinAnsiLines(lines);
}

bool WriteDataFile(const QString& path, const QByteArray& bytes)
{
    if (QFile::exists(path)) {
        // A read-only file is saved over all the same, as the user asked for the save.
        QFile::setPermissions(path,
                              QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (CommitHook() && !CommitHook()()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void SetDataFileCommitHook(std::function<bool()> hook)
{
    CommitHook() = std::move(hook);
}

} // namespace Logbook
