#pragma once

// The light-distribution window's layout file: its own parameter file, the user's saved layouts and
// the downloaded luminaire models all share it. An identity line, keyed list lines, then one printed
// line per source of one ramp (X Y Colour Angle, mm and degrees) to the end of the file.
// Files are Windows-1252 with CR LF line ends.

#include "sourcegrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

namespace Distribution {

// What the window's inputs hold, as typed; arrays indexed 1 (length) and 2 (width), KA 0 to 2.
struct LightLayout {
    QString ident;
    QString KH, KE, KV, KS, KI, KY;
    std::array<QString, 3> KA;
    int split = 0;
    std::array<QString, 3> KN, KL, KDs, KW, KR, KDr, KBelt, KSurv;
    QString StrutN, StrutD, StrutW;
    int survPos = 0;                   // list position, -1 when nothing is selected
    int tankIndex = 0;                 // list position of the tank, 0 when no catalogue tank
    std::vector<SourceRecord> sources; // the ramp's sources in index order (no element 0)
};

// The whole file as text, CR LF line ends.
QString LightLayoutText(const LightLayout& layout);

struct LightLayoutRead {
    bool empty = true; // no identity line: nothing was read
    QString ident;     // the first line less its "Ident : ", when it is longer than seven characters
    bool hasIdent = false;
    // Keys in file order with the items that follow each ("KN" -> {"2", "1"}); fillers dropped;
    // "Split", the overflow position and "TankIndex" are checked numbers.
    std::vector<std::pair<QString, QStringList>> keys;
    bool gridReset = false;            // the source block or an unknown key was met: the grid is laid afresh
    std::vector<SourceRecord> sources; // sources read from the block, source 1 first
    bool damaged = false;              // a bad item: what follows it was ignored
    QString damage;                    // what was wrong, for the log
    int ignoredNumbers = 0;            // numbers past the ramp's sources, ignored
    // A whole layout: its identity line, its keys up to "KN" and the source block, each read, then exactly as many sources
    // as "KN" counts and nothing after them. An empty, cut or foreign file (a picture renamed ".par")
    // is not; a keeper's "Ouvrir" takes only a whole one.
    bool whole = false;
    // "KW" items the reading replaced, for the log: an extent beyond the range of numbers reads 0, and
    // a ramp of point sources that states 0 along a direction its sources span takes that span (cm).
    QString extentCorrections;
};

// Reads a layout file held in memory. `n1`, `n2` are the window's source counts, used when the file
// gives no "KN" before its source block. Never throws; any input gives a result.
LightLayoutRead ReadLightLayout(const QByteArray& bytes, int n1, int n2);

} // namespace Distribution
