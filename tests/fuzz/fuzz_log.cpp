// The journal "Log" as the error reporter reads it back into a report: whatever the file holds
// (cut lines, lone CR or LF, NUL, any byte), the report part is its lines ended by CR LF, each line
// read back as it stood, and an entry the program appends afterwards comes back whole at the end.

#include "FuzzSupport.h"

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"

#include <QDateTime>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    const QString title = FromAnsi(in.Piece(40));
    const QString reply = FromAnsi(in.Piece(40));
    const QString text = FromAnsi(in.Piece(80));
    const QByteArray log = in.Rest();

    const QString report = LogForReport(log);
    const QStringList lines = ReadAnsiLines(log);
    Require(report.count(QStringLiteral("\r\n")) == lines.size(), "one CR LF per line of the log",
            [&] { return report; });
    Require(report.count(u'\r') == lines.size() && report.count(u'\n') == lines.size(),
            "no line end inside a line of the report", [&] { return report; });
    Require(ReadAnsiLines(ToAnsi(report)) == lines, "the report's lines are the log's",
            [&] { return report; });

    // The program appends an entry to whatever is there: its lines end the next report.
    const QString entry = LogEntryText(title, reply, text, QDateTime(QDate(2024, 5, 2), QTime(9, 30)));
    const QStringList entryLines = ReadAnsiLines(ToAnsi(entry));
    const QStringList after = ReadAnsiLines(ToAnsi(LogForReport(log + ToAnsi(entry))));
    Require(after.size() >= entryLines.size(), "an appended entry is read back", [&] { return entry; });
    // The entry starts with a line end: it never runs on into a last line the log left open.
    const QStringList tail = after.mid(after.size() - entryLines.size());
    Require(tail.mid(1) == entryLines.mid(1), "an appended entry reads back line for line",
            [&] { return entry; });
    return 0;
}
