#pragma once

// Which catalogue pumps meet the duty, and the fixed-width rows of the pump list.
// Full speed: each pump at full power, at the flow where its curve meets the height plus the pipe's
// loss (found in steps of 10 l/h). Reduced setting: each pump that can give the wanted flow, at the
// highest power setting (steps of 1 %) that gives no more than that flow against the total head.

#include "headloss.h"
#include "pumpcatalogue.h"

#include <QString>
#include <vector>

namespace Pumps {

// The column heads, which line up with rows whose brand column is 16 wide and model column 25.
QString ListTitle();

struct Duty {
    double V = 0;  // tank volume, l (whole)
    double H = 0;  // height to lift, cm
    double Q = 0;  // wanted flow, l/h
    double Hd = 0; // height plus the pipe's loss at Q, cm
    Piping piping;
    bool fullSpeed = false; // "Toutes les pompes"; else "Débit OK"
    bool current = true;    // list the pumps still made
    bool obsolete = false;  // list the pumps no longer made
    bool sorted = true;     // sort by flow (full speed) or power (reduced); else catalogue order
};

struct Match {
    double s = -1;   // setting found; listed when 0 < s <= 1
    double flow = 0; // operating flow, l/h
};

// `lossAt10(n)` gives the pipe's loss at n·10 l/h; the full-speed search asks it once per step.
Match MatchFullSpeed(const PumpEntry& pump, double H, const std::vector<double>& lossAt10);
// Writes each tried curve into entry 0 of the table.
Match MatchReduced(PumpTable& table, int d, double Q, double Hd);

// One list row of pump `p` at the setting s and the operating flow.
QString PumpRow(const PumpEntry& p, double s, double flow, double V, double headLoss);

struct ListedPump {
    QString text;
    int d = 0; // index in the pump table
};

// Full run: filters, matches, writes each examined pump's Setting, builds the rows and sorts them.
// `keyLength` gets the sort key's length (0 when no sort ran).
std::vector<ListedPump> SelectPumps(PumpTable& table, const Duty& duty, int* keyLength = nullptr);

// The list's sort: the last `keyLength` characters compared by character codes, largest first in
// full speed, smallest first in reduced setting; rows with equal keys keep their order relative to
// the comb passes (never exchanged).
void SortRows(std::vector<ListedPump>& rows, int keyLength, bool fullSpeed);

// The full-speed search gives up past this flow: a curve that never meets the pipe's characteristic
// must not hold the window.
constexpr double kHighestFlow = 400000;

} // namespace Pumps
