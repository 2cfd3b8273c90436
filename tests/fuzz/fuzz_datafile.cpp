// The logbook's "Data.par": any bytes read without throwing, no line is lost (each is a record or
// kept aside as damaged), and what a save writes reads back to the same file, whatever a text
// editor did to it since (a byte-order mark, other line ends, the header line lost); what it wrote is
// a copy the restore takes back whole, and refuses once cut inside a line.

#include "FuzzSupport.h"

#include "records/logbook/datafile.h"
#include "shell/core/TextCodec.h"

namespace {

const std::array<QString, 14> kCodes = {QString(), "Tmi", "Tmx", "Sal", "pHm", "pHs", "KHb",
                                        "KHR",     "Ca ", "Mg ", "ORP", "NO2", "NO3", "PO4"};

QByteArray Saved(const Logbook::DataFileContent& c)
{
    Logbook::DataFileOutput out;
    out.goal11 = c.goal11.value_or(QString());
    out.goal12 = c.goal12.value_or(QString());
    out.goal13 = c.goal13.value_or(QString());
    out.goal3 = c.goal3.value_or(QString());
    out.tolerance = c.tolerance.value_or(QString());
    out.codes = kCodes;
    out.records = c.records;
    out.damagedLines = c.damagedLines;
    return Logbook::DataFileBytes(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Logbook::DataFileContent first = Logbook::ParseDataFile(bytes);
    int filled = 0;
    for (const QString& line : ReadAnsiLines(bytes))
        if (!line.trimmed().isEmpty())
            ++filled;
    Require(first.records.size() + first.damagedLines.size() <= filled,
            "one record or damaged line per line");
    for (const QString& r : first.records)
        Require(!r.contains(u'\r') && !r.contains(u'\n'), "a record is one line", r);

    const QByteArray saved = Saved(first);
    const Logbook::DataFileContent second = Logbook::ParseDataFile(saved);
    Require(second.records == first.records, "saved records read back", FromAnsi(saved));
    Require(second.damagedLines == first.damagedLines, "saved damaged lines read back", FromAnsi(saved));
    Require(Saved(second) == saved, "a saved file saves the same", FromAnsi(saved));
    // Whatever a save wrote is a copy the restore takes back, lines kept aside included; the same
    // copy cut inside a line on its way is refused.
    Require(Logbook::IsWholeDataFile(saved), "a saved file passes the download check", FromAnsi(saved));
    const qsizetype cut = qsizetype(size) % saved.size();
    if (!saved.left(cut).endsWith("\r\n"))
        Require(!Logbook::IsWholeDataFile(saved.left(cut)), "a cut copy is refused",
                FromAnsi(saved.left(cut)));

    // What an editor may do to a saved file costs no record and changes none.
    auto same = [&](const QByteArray& edited, const char* what) {
        const Logbook::DataFileContent again = Logbook::ParseDataFile(edited);
        Require(again.records == first.records, what, FromAnsi(edited));
        Require(again.damagedLines == first.damagedLines, what, FromAnsi(edited));
    };
    same(QByteArray("\xEF\xBB\xBF") + saved, "a byte-order mark changes nothing");
    QByteArray lf = saved, cr = saved;
    same(lf.replace("\r\n", "\n"), "LF line ends change nothing");
    same(cr.replace("\r\n", "\r"), "CR line ends change nothing");
    if (first.damagedLines.isEmpty()) {
        // Without its header (the second line) the file still gives every record unchanged.
        const qsizetype headerStart = saved.indexOf("\r\n") + 2;
        const qsizetype headerEnd = saved.indexOf("\r\n", headerStart) + 2;
        same(saved.left(headerStart) + saved.mid(headerEnd), "a lost header costs no record");
    }
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        const Logbook::DataFileContent marked = Logbook::ParseDataFile(QByteArray("\xEF\xBB\xBF") + bytes);
        Require(marked.records == first.records && marked.damagedLines == first.damagedLines &&
                    marked.goal3 == first.goal3 && marked.userCode == first.userCode,
                "a byte-order mark in front of any file changes nothing", FromAnsi(bytes));
    }
    return 0;
}
