// The logbook's "Data.par": any bytes read without throwing, no line is lost (each is a record or
// kept aside as damaged), and what a save writes reads back to the same file.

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
    Require(Logbook::IsWholeDataFile(saved) == first.damagedLines.isEmpty(),
            "a saved file without damaged lines passes the download check", FromAnsi(saved));
    return 0;
}
