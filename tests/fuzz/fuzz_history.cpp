// The analysis history "ICP.log": every line that holds something is either one record of the full
// shape (a line that begins with an analysis date) or counted as a line no analysis, and a record
// written by the writer reads back item for item.

#include "FuzzSupport.h"

#include "records/lab/history.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"

#include <QDate>
#include <QTime>
#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Lab::History h = Lab::ReadHistory(bytes);
    const int lines = int(RecordFileLines(bytes).size());
    Require(int(h.records.size()) <= lines, "one record per line at most");
    int filled = 0;
    for (const QByteArray& l : RecordFileLines(bytes))
        filled += !l.trimmed().isEmpty();
    Require(int(h.records.size()) + h.unread == filled, "every line is an analysis or counted unread");
    for (size_t k = 0; k < h.records.size(); ++k) {
        const Lab::HistoryRecord& r = h.records[k];
        Require(r.fields.size() == Lab::HistoryFields, "a record has its full shape");
        Require(r.line >= 0 && r.line < lines, "a record names its line");
        if (k > 0)
            Require(Lab::DateKey(h.records[k - 1].fields[0]) >= Lab::DateKey(r.fields[0]), "newest first");
        for (int group = 1; group <= 3; ++group) {
            const Lab::HistoryColumns c = Lab::ColumnsOfGroup(group);
            Lab::HistoryListLine(r, c.first, c.last);
        }
    }

    // Line ends of another kind, or a byte-order mark in front, change no record: the same analyses
    // on the same lines, so that a deletion removes the one chosen.
    QByteArray cr = bytes;
    cr.replace("\r\n", "\r").replace('\n', '\r');
    const QByteArray bom("\xEF\xBB\xBF");
    for (const QByteArray& edited : {bytes.startsWith(bom) ? bytes : bom + bytes, cr}) {
        const Lab::History again = Lab::ReadHistory(edited);
        Require(again.records.size() == h.records.size(), "as many records whatever the line ends");
        for (size_t k = 0; k < h.records.size() && k < again.records.size(); ++k)
            Require(
                again.records[k].fields == h.records[k].fields && again.records[k].line == h.records[k].line,
                "the same record on the same line whatever the line ends", [&] { return FromAnsi(edited); });
    }

    // Bytes the restore check accepts hold at least one record, the last line not cut off; bytes
    // that hold a record and end their last line are accepted, whatever else they hold.
    Require(Lab::IsWholeHistory(bytes) == (!h.records.empty() && bytes.endsWith('\n')),
            "the restore check takes a history that ends its last line and holds a record");
    // Every record read has a day of the calendar, and sorts among the others by it.
    for (const Lab::HistoryRecord& r : h.records)
        Require(QDate::fromString(r.fields[0].left(10), QStringLiteral("dd/MM/yyyy")).isValid(),
                "a record's date is a day of the calendar", r.fields[0]);

    // A record of fuzzed items after the date the window always writes (picked from lists): what the
    // writer leaves reads back.
    const QDate day = QDate(1990, 1, 1).addDays(in.Byte() * 256 + in.Byte());
    const QTime time(in.Byte() % 24, in.Byte() % 60);
    QString date = day.toString(QStringLiteral("dd/MM/yyyy ")) + time.toString(QStringLiteral("hh:mm"));
    if (in.Byte() % 2)
        date[10] = Lab::PureWaterMark;
    QStringList items = {date};
    for (int k = 1; k < Lab::HistoryFields; ++k)
        items << FromAnsi(in.Piece(10));
    const QString line = Lab::RecordLine(items);
    const Lab::History back = Lab::ReadHistory(ToAnsi(line) + "\r\n");
    Require(back.records.size() == 1 && back.repaired == 0, "a written record reads whole", line);
    for (int k = 0; k < Lab::HistoryFields; ++k) {
        QString expected = items[k];
        expected.remove(u'"').remove(u'\r').remove(u'\n');
        Require(back.records[0].fields[k] == expected, "a written item reads back", line);
    }

    // Items of typed values: a figure stays a figure that reads, and a trace never becomes zero.
    const QString typed = FromAnsi(in.Piece(30));
    for (double norm : {0.5, 50.0, 500.0}) {
        const QString item = Lab::ElementItem(typed, norm);
        Require((!item.contains(QStringLiteral("nan"), Qt::CaseInsensitive) && !item.contains(u'?')) ||
                    typed.contains(u'?') || typed.contains(QStringLiteral("nan"), Qt::CaseInsensitive),
                "an element item shows no garbage", typed + " -> " + item);
        const double v = ValOrNaN(typed);
        QString probe = typed;
        if (IsNumericText(probe) && std::isfinite(v) && v != 0)
            Require(ValOrNaN(item) != 0, "a trace is never written as zero", typed + " -> " + item);
    }
    const QString salinity = Lab::SalinityItem(typed);
    Require(std::isfinite(ValOrNaN(salinity)), "a salinity item reads", typed + " -> " + salinity);
    return 0;
}
