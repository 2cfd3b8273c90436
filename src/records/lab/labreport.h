#pragma once

// Reading a laboratory's report pasted from the clipboard: each laboratory writes an element's line
// as its label, a blank and the value (or the value on the next line), in its own units and with
// its own section markers for seawater and osmosis water. One reader, driven by a table of rules
// per laboratory.

#include "elementtable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace Lab {

// How a laboratory's values become field values.
enum class Conversion {
    AsRead,
    Times1000, // reported in ppm where the field is in ppb
    PToPO4,    // phosphorus reported where the field holds phosphate
};

struct ReportRules {
    QString laboratory;             // the name in the catalogue's laboratory row
    bool viewableInBrowser = false; // the instructions mention the browser
    bool valueOnNextLine = false;   // label on one line, value on the next
    bool needsFrench = false;       // only the French version of the report is read
    bool alwaysAsksWater = false;   // the report always holds both waters
    int labelSuffix = 0;            // the unit written after the label of element 1, blank before it
    std::array<Conversion, ElementCount + 1> conversion{}; // by element index
};

// The six rule sets, one per laboratory whose report layout they follow, in the catalogue's order.
const std::vector<ReportRules>& ReportRuleTable();
// The rules of a laboratory by name; a name the table does not know reads values as they stand
// (and, when it begins with "ATI", mentions the browser).
ReportRules RulesFor(const QString& laboratory);

// The lines of a pasted page: LF ends a line, a CR before it is dropped.
QStringList PastedLines(const QString& page);

// Tab to blank, "," to ".", é è ê ë to e, runs of blanks to one.
QString NormaliseReportLine(QString line);

struct ReportSections {
    bool sea = false;
    bool ro = false;
    bool french = false;
};
// The section markers and the French version mark found anywhere in the report.
ReportSections ScanReport(const QStringList& lines);

enum WaterChoice { NoChoice = 0, SeaWater = 1, RoWater = 2 };

// The field texts the report gives, by element index (nullopt: the report does not give it).
// `sea` is the section the reading starts in (true after the water question answered seawater).
std::array<std::optional<QString>, ElementCount + 1> ReadReport(const QStringList& lines,
                                                                const ReportRules& rules, int laboratory,
                                                                const ElementTable& table,
                                                                WaterChoice choice);

} // namespace Lab
