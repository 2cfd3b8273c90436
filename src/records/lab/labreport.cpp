#include "labreport.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <cmath>

namespace Lab {

namespace {

ReportRules Make(const QString& name)
{
    ReportRules r;
    r.laboratory = name;
    r.conversion.fill(Conversion::AsRead);
    return r;
}

// A converted value beyond the double range is no value: it is refused like a figure beyond any
// range in the text, rather than shown as "?".
double Finite(double value)
{
    if (!std::isfinite(value))
        RaiseError(RunErrors::Overflow, QStringLiteral("Dépassement de capacité"));
    return value;
}

QString Times1000(const QString& value)
{
    return Str(Finite(LeadingNumber(value) * 1000));
}

} // namespace

const std::vector<ReportRules>& ReportRuleTable()
{
    static const std::vector<ReportRules> table = [] {
        std::vector<ReportRules> t;
        // Trace elements, pollutants and nitrate in ppm: everything past the macro-elements and
        // phosphate.
        ReportRules aquaforest = Make(QStringLiteral("Aquaforest"));
        for (int e = FirstTrace; e <= ElementCount; ++e)
            if (e != PO4)
                aquaforest.conversion[std::size_t(e)] = Conversion::Times1000;
        t.push_back(aquaforest);
        // Read in a browser or a PDF, the plain layout.
        ReportRules ati = Make(QStringLiteral("ATI"));
        ati.viewableInBrowser = true;
        t.push_back(ati);
        // The French version of the same reports: the value on the line after the label.
        ReportRules atiFr = Make(QStringLiteral("ATI Fr"));
        atiFr.viewableInBrowser = true;
        atiFr.valueOnNextLine = true;
        atiFr.needsFrench = true;
        t.push_back(atiFr);
        // Phosphorus for phosphate; two trace elements in ppm.
        ReportRules faunaMarin = Make(QStringLiteral("Fauna Marin"));
        faunaMarin.conversion[PO4] = Conversion::PToPO4;
        faunaMarin.conversion[13] = Conversion::Times1000;
        faunaMarin.conversion[17] = Conversion::Times1000;
        t.push_back(faunaMarin);
        // The same laboratory's total test: both waters in every report, the alkalinity's unit after
        // its label.
        ReportRules fmTotal = faunaMarin;
        fmTotal.laboratory = QStringLiteral("FM Total");
        fmTotal.alwaysAsksWater = true;
        fmTotal.labelSuffix = int(QStringLiteral(" (°dKH)").size());
        t.push_back(fmTotal);
        // The plain layout, read in a browser or a PDF.
        ReportRules triton = Make(QStringLiteral("Triton"));
        triton.viewableInBrowser = true;
        t.push_back(triton);
        return t;
    }();
    return table;
}

ReportRules RulesFor(const QString& laboratory)
{
    for (const ReportRules& r : ReportRuleTable())
        if (r.laboratory == laboratory)
            return r;
    // Another laboratory reads its values as they stand; one named after the ATI reports is also
    // offered the browser.
    ReportRules plain = Make(laboratory);
    plain.viewableInBrowser = laboratory.startsWith(QStringLiteral("ATI"));
    return plain;
}

QString NormaliseReportLine(QString line)
{
    line.replace(u'\t', u' ');
    line.replace(u',', u'.');
    line = RemoveAccentsE(line);
    // One pass folds every run of blanks: the same result as halving the pairs until none is left.
    QString out;
    out.reserve(line.size());
    for (QChar c : line)
        if (!(c == u' ' && out.endsWith(u' ')))
            out += c;
    return out;
}

ReportSections ScanReport(const QStringList& lines)
{
    ReportSections s;
    for (const QString& raw : lines) {
        // Markers are looked for with the accents folded, as a PDF viewer may give them either way.
        const QString line = RemoveAccentsE(raw);
        if (line.contains(QStringLiteral("Test results: Salt water")) ||
            line.contains(QStringLiteral("Resultats de Eau salee")))
            s.sea = true;
        if (line.contains(QStringLiteral("Test results: RO water")) ||
            line.contains(QStringLiteral("Resultats de Eau osmosee")))
            s.ro = true;
        if (raw.contains(QStringLiteral("qualité")) || line.contains(QStringLiteral("qualite")))
            s.french = true;
    }
    return s;
}

QStringList PastedLines(const QString& page)
{
    QStringList lines = page.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return lines;
}

std::array<std::optional<QString>, ElementCount + 1> ReadReport(const QStringList& lines,
                                                                const ReportRules& rules, int laboratory,
                                                                const ElementTable& table, WaterChoice choice)
{
    std::array<std::optional<QString>, ElementCount + 1> got{};
    const int n = table.n();
    bool sea = choice == SeaWater;
    bool ro = false;
    const auto inSection = [&] {
        return choice == NoChoice || (choice == SeaWater && sea) || (choice == RoWater && ro);
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = NormaliseReportLine(lines[i]);
        if (line.contains(QStringLiteral("osmosee")) ||
            line.contains(QStringLiteral("Test results: RO water")) ||
            line.contains(QStringLiteral("Resultats de Eau osmosee"))) {
            sea = false;
            ro = true;
        }
        for (int e = 1; e <= n; ++e) {
            const QString label = RemoveAccentsE(table.row(e).labels[std::size_t(laboratory)]);
            if (label.isEmpty() || !line.startsWith(label))
                continue;
            QString value;
            if (rules.valueOnNextLine) {
                if (i + 1 >= lines.size())
                    continue; // a label on the last line has nothing after it
                ++i;
                const QString next = NormaliseReportLine(lines[i]);
                const QString whole = next.trimmed();
                if (whole == QStringLiteral("Indétectable") || whole == QStringLiteral("Indetectable")) {
                    value = QStringLiteral("n.u");
                } else {
                    const qsizetype blank = next.indexOf(u' ');
                    value = blank < 0 ? next : next.left(blank);
                }
            } else {
                qsizetype start = label.size() + 1;
                if (e == KH && rules.labelSuffix > 0) {
                    // The unit follows the label, then the value; the report sets a ":" after the
                    // unit ("ALCALINITÉ (°dKH): 7,2"), a copy of it may have lost it.
                    start = label.size() + rules.labelSuffix;
                    if (start < line.size() && line.at(start) == u':')
                        ++start;
                    ++start;
                }
                if (start > line.size())
                    continue;
                const qsizetype blank = line.indexOf(u' ', start);
                // A value closing the line is taken as well as one followed by its unit.
                value = line.mid(start, blank < 0 ? -1 : blank - start);
            }
            QString probe = value;
            if (IsNumericText(probe)) {
                if (inSection()) {
                    try {
                        switch (rules.conversion[std::size_t(e)]) {
                        case Conversion::AsRead:
                            Finite(ValOrNaN(probe));
                            got[std::size_t(e)] = probe;
                            break;
                        case Conversion::Times1000: got[std::size_t(e)] = Times1000(probe); break;
                        case Conversion::PToPO4:
                            got[std::size_t(e)] =
                                FormatNumber(Finite(LeadingNumber(probe) * 95 / 31), QStringLiteral("#0.00"))
                                    .replace(u',', u'.');
                            break;
                        }
                    } catch (const RunError&) {
                        // A number beyond any range in a pasted text: not a value.
                    }
                }
                break;
            }
            if (value.startsWith(QStringLiteral("u.")) || value.startsWith(QStringLiteral("n."))) {
                if (inSection())
                    got[std::size_t(e)] = QStringLiteral("n.u.");
                break;
            }
            if (rules.valueOnNextLine)
                --i; // the next line was no value: it is read as a line of its own
        }
    }
    return got;
}

} // namespace Lab
