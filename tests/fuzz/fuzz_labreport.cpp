// A laboratory report pasted from the clipboard, read with each laboratory's rules against our
// sample laboratory catalogue: any text gives field values that are figures or "n.u.", never an
// exception.

#include "FuzzSupport.h"

#include "records/lab/labreport.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"

#include <QFile>
#include <cmath>

namespace {

const Lab::ElementTable& Table()
{
    static const Lab::ElementTable table = [] {
        QFile f(QStringLiteral(PELVARION_SOURCE_DIR "/data/catalogues/Labos.txt"));
        f.open(QIODevice::ReadOnly);
        QStringList lines = ReadAnsiLines(f.readAll());
        return Lab::ElementTableFromClearLines(lines);
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    const uint8_t choice = in.Byte();
    const QString page = QString::fromUtf8(in.Rest());
    const QStringList lines = Lab::PastedLines(page);
    Require(lines.size() == page.count(u'\n') + 1, "one line per line end and one more");
    Lab::ScanReport(lines);
    const Lab::ElementTable& table = Table();
    Require(table.n() > 0, "the sample laboratory catalogue reads");
    const auto& rules = Lab::ReportRuleTable();
    for (int k = 0; k < int(rules.size()) && k < Lab::LaboratoryCount; ++k) {
        const auto got = Lab::ReadReport(lines, rules[size_t(k)], k, table, Lab::WaterChoice(choice % 3));
        for (int e = 1; e <= Lab::ElementCount; ++e) {
            if (!got[size_t(e)])
                continue;
            const QString v = *got[size_t(e)];
            if (v == QStringLiteral("n.u.") || v == QStringLiteral("n.u"))
                continue;
            // A figure as read, or as converted (" 15", or " 1.5E+18" from 1E+15 up).
            Require(!v.contains(u'?') && std::isfinite(ValOrNaN(v)), "a field value is a figure", v);
            QString probe = v;
            Require(IsNumericText(probe) || v.contains(u'E'), "a field value is a figure", v);
        }
    }
    return 0;
}
