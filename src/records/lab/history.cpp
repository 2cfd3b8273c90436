#include "history.h"

#include "shell/files/Door.h"

#include "shell/core/ListFile.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Lab {

namespace {

QString Trimmed(QString text)
{
    text.replace(u',', u'.');
    return text;
}

// "dd/mm/yyyy hh:mm", the blank at character 11 or the reverse-osmosis mark, naming a day of the
// calendar and a time of that day: "31/02/2020" or "99/99/9999 99:99" has an analysis's shape but
// no place among the analyses (it would sort as the newest), so its line is no analysis.
bool IsRecordDate(const QString& d)
{
    if (d.size() != 16 || d[2] != u'/' || d[5] != u'/' || d[13] != u':' ||
        (d[10] != u' ' && d[10] != PureWaterMark))
        return false;
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15})
        if (d[i] < u'0' || d[i] > u'9')
            return false;
    const auto number = [&d](int at, int count) { return d.mid(at, count).toInt(); };
    return QDate(number(6, 4), number(3, 2), number(0, 2)).isValid() &&
           QTime(number(11, 2), number(14, 2)).isValid();
}

} // namespace

QString DateKey(const QString& date)
{
    return date.mid(6, 4) + date.mid(3, 2) + date.mid(0, 2) + date.mid(11, 5);
}

QString ElementItem(const QString& text, double norm)
{
    QString probe = text;
    if (!IsNumericText(probe))
        return text;
    double value = 0;
    try {
        value = LeadingNumber(text);
    } catch (const RunError&) {
        return text; // beyond any number: kept as typed
    }
    QString pattern;
    if (norm < 10)
        pattern = QStringLiteral("0.00");
    else if (norm < 100)
        pattern = QStringLiteral("#0.0");
    else
        pattern = QStringLiteral("#00");
    if (value == 0)
        return QStringLiteral("0");
    QString item = Trimmed(FormatNumber(value, pattern));
    // A trace found by the laboratory stays a trace: a value the format would round to zero is
    // written in full (readers take the leading number either way).
    if (LeadingNumber(item) == 0)
        item = Str(value).trimmed();
    return item;
}

QString SalinityItem(const QString& ppt)
{
    double value = 0;
    try {
        value = LeadingNumber(ppt);
    } catch (const RunError&) {
        value = 0;
    }
    return Trimmed(FormatNumber(value, QStringLiteral("0.00")));
}

QString RecordLine(const QStringList& items)
{
    QStringList quoted;
    for (QString item : items)
        quoted << u'"' + item.remove(u'"').remove(u'\r').remove(u'\n') + u'"';
    return quoted.join(u',');
}

QStringList RecordItems(const QString& date, const QString& ppt,
                        const std::array<QString, ElementCount + 1>& dose, const ElementTable& table)
{
    QStringList items = {date, SalinityItem(ppt)};
    for (int e = 1; e <= ElementCount; ++e)
        items << ElementItem(dose[std::size_t(e)], table.row(e).norm);
    return items;
}

History ReadHistory(const QByteArray& bytes)
{
    History h;
    const QList<QByteArray> lines = RecordFileLines(bytes);
    for (int l = 0; l < lines.size(); ++l) {
        if (lines[l].trimmed().isEmpty())
            continue;
        ListReader in(lines[l]);
        QStringList fields;
        if (!in.AtEnd())
            fields << in.Next();
        if (!IsRecordDate(fields.value(0))) {
            ++h.unread;
            continue;
        }
        while (!in.AtEnd() && fields.size() <= HistoryFields)
            fields << in.Next();
        if (fields.size() != HistoryFields) {
            ++h.repaired;
            LogEntry(QStringLiteral("ICP.log"), QString(),
                     QStringLiteral("ligne %1 : %2 valeurs au lieu de %3, complétée ou coupée")
                         .arg(l + 1)
                         .arg(fields.size())
                         .arg(HistoryFields));
            while (fields.size() < HistoryFields)
                fields << QString();
            while (fields.size() > HistoryFields)
                fields.removeLast();
        }
        h.records.push_back({fields, l, lines[l]});
    }
    std::stable_sort(h.records.begin(), h.records.end(), [](const HistoryRecord& a, const HistoryRecord& b) {
        return DateKey(a.fields[0]) > DateKey(b.fields[0]);
    });
    return h;
}

namespace {

// "3 analyses", "1 analyse", "aucune analyse", then the day of the newest.
QString AnalysesSummary(const History& h)
{
    const auto count = h.records.size();
    if (count == 0)
        return QStringLiteral("aucune analyse");
    // Newest first: the first record is the newest one.
    return QString::number(count) + (count == 1 ? QStringLiteral(" analyse") : QStringLiteral(" analyses")) +
           QStringLiteral(", la plus récente du ") + h.records.front().fields.value(0).left(10);
}

} // namespace

QString FewerAnalysesQuestion(const QByteArray& copy, const QByteArray& current)
{
    const History fromServer = ReadHistory(copy);
    const History inPlace = ReadHistory(current);
    if (fromServer.records.size() >= inPlace.records.size())
        return {};
    return QStringLiteral("La copie du serveur contient moins d'analyses que l'historique de ce PC :\n- sur "
                          "le serveur : ") +
           AnalysesSummary(fromServer) + QStringLiteral(" ;\n- sur ce PC : ") + AnalysesSummary(inPlace) +
           QStringLiteral(
               ".\n\nSi vous restaurez, les analyses absentes de la copie du serveur ne seront plus "
               "dans l'historique (votre historique actuel sera conservé à part).\n\nVoulez-vous "
               "vraiment restaurer la copie du serveur ?");
}

QString RestoredHistoryText(const History& restored, const QString& keptAs)
{
    const auto served = restored.records.size();
    QString text = QStringLiteral("L'historique a été récupéré du serveur.\n") +
                   (served == 0   ? QStringLiteral("Il ne contient aucune analyse.")
                    : served == 1 ? QStringLiteral("Il contient 1 analyse.")
                                  : QStringLiteral("Il contient %1 analyses.").arg(served));
    if (!keptAs.isEmpty())
        text += QStringLiteral("\nL'historique remplacé est conservé sous ") + keptAs;
    return text;
}

History LoadHistoryFile(const QString& path, bool* missing, bool* away)
{
    // A history linked to a share is read in a helper within the bound.
    QByteArray bytes;
    const FileOutcome read = Files::Read(path, bytes);
    if (away)
        *away = read.Away();
    if (missing)
        *missing = read.result == FileResult::Missing;
    if (!read.Done())
        return {};
    return ReadHistory(bytes);
}

bool IsWholeHistory(const QByteArray& bytes)
{
    // A copy cut on its way ends inside a line. Otherwise it is the history as it stood: its
    // analyses and, in their places, the lines the reader leaves aside (another program's, a date
    // that does not exist, a line an earlier save closed after a cut), which go back with it.
    if (!bytes.endsWith('\n'))
        return false;
    for (const QByteArray& line : RecordFileLines(bytes)) {
        ListReader in(line);
        if (!line.trimmed().isEmpty() && !in.AtEnd() && IsRecordDate(in.Next()))
            return true;
    }
    return false;
}

bool AppendHistoryLine(const QString& path, const QString& line)
{
    QByteArray bytes;
    if (const FileOutcome read = Files::Read(path, bytes); !read.Done() && read.result != FileResult::Missing)
        return false;
    // A last line cut off before its line end is closed, so the new record starts a line of its own.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += bytes.endsWith('\r') ? "\n" : "\r\n";
    bytes += ToAnsi(line) + "\r\n";
    return Files::Write(path, bytes).Done();
}

Deletion DeleteHistoryLine(const QString& path, const HistoryRecord& record, const QString& backup)
{
    if (record.bytes.trimmed().isEmpty())
        return Deletion::LineChanged;
    QByteArray bytes;
    if (!Files::Read(path, bytes).Done())
        return Deletion::NotWritten;
    const QList<QByteArray> lines = RecordFileLines(bytes);
    // The history may have been edited by another program since the list was read: the line goes
    // only where it still stands whole, never whatever line now has its number.
    int found = -1;
    for (int l = 0; l < lines.size(); ++l)
        if (lines[l] == record.bytes &&
            (found < 0 || std::abs(l - record.line) < std::abs(found - record.line)))
            found = l;
    if (found < 0)
        return Deletion::LineChanged;
    if (!Files::Write(backup, bytes).Done())
        return Deletion::NotWritten;
    QByteArray kept;
    for (int l = 0; l < lines.size(); ++l)
        if (l != found)
            kept += lines[l] + "\r\n";
    return Files::Write(path, kept).Done() ? Deletion::Done : Deletion::NotWritten;
}

QString DeletionRefusal(Deletion outcome, const QString& key)
{
    if (outcome == Deletion::LineChanged)
        return QStringLiteral("La ligne ") + key +
               QStringLiteral(" a été modifiée ou supprimée par un autre programme depuis l'ouverture de "
                              "l'historique : rien n'a été supprimé.\r\nL'historique va être relu.");
    return QStringLiteral("Impossible de supprimer la ligne ") + key;
}

HistoryColumns ColumnsOfGroup(int group)
{
    switch (group) {
    case 1: return {0, 11};
    case 2: return {12, 29};
    case 3: return {30, ElementCount};
    default: return {};
    }
}

QString HistoryHeading(int group, const ElementTable& table)
{
    static const QString labels[] = {QStringLiteral("Macro-éléments "), QStringLiteral("Oligo     [ppb]"),
                                     QStringLiteral("Polluants      ")};
    static const QString notes[] = {QStringLiteral(" [ppm]"), QString(),
                                    QStringLiteral(" [ppb sauf NO3/PO4 : ppm]")};
    const HistoryColumns c = ColumnsOfGroup(group);
    const bool known = group >= 1 && group <= 3;
    QString heading = known ? labels[group - 1] : QString();
    for (int k = c.first; k <= c.last; ++k)
        heading += k == 0 ? QStringLiteral("   Sal") : table.row(k).symbol.rightJustified(6, u' ');
    if (known)
        heading += notes[group - 1];
    return heading;
}

QString HistoryListLine(const HistoryRecord& record, int first, int last)
{
    QString line = record.fields.value(0);
    for (int k = first; k <= last; ++k) {
        const QString item = record.fields.value(k + 1).trimmed();
        line += QString(std::max<qsizetype>(1, 6 - item.size()), u' ') + item;
    }
    return line;
}

} // namespace Lab
