#pragma once

// The return-pump catalogue "Pumps.key" and each pump's characteristic. A record is
// "brand;model;flow at zero head;shut-off head;b;a;power": flows in l/h, heads in cm, power in W,
// a "Ø" in the model marks a pump no longer made. No widgets here.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace Pumps {

struct PumpEntry {
    QString Brand; // widened with blanks to the longest brand of the table
    QString Model; // "Ø" removed, widened to the longest model
    bool Obsolete = false;
    int ZeroHeadFlow = 0;       // l/h (a catalogue record holds 16 bits; a scaled curve may pass them)
    float ShutOffHead = 0;      // cm, where the curve reaches zero flow
    float CoefB = 0;            // l/h per cm
    float CoefA = 0;            // l/h per cm²
    int16_t Power = 0;          // W at full setting
    int16_t BestEfficiency = 0; // %
    double Setting = 0;         // fraction of full power found by the last selection
};

// Entry 0 is the working entry (a scaled curve); the catalogue's pumps are entries 1 to PumpCount.
struct PumpTable {
    std::vector<PumpEntry> entries{PumpEntry()};
    int PumpCount() const { return int(entries.size()) - 1; }
    PumpEntry& operator[](int d) { return entries[size_t(d)]; }
    const PumpEntry& operator[](int d) const { return entries[size_t(d)]; }
};

// flow(k) = a·k² + b·k + zero-head flow, in l/h at a head of k cm.
double PumpCurve(const PumpEntry& p, double k);

// One decoded line. False for a line without ";" (nothing to say) or a damaged record, whose French
// reason is then set: fewer than seven fields, a number beyond its range, a power of 0 or less, a
// shut-off head that is not a head.
bool ParsePumpLine(const QString& line, PumpEntry& pump, QString* reason = nullptr);

// Brands and models widened with blanks on the right to the longest of entries 1 to PumpCount.
void WidenColumns(PumpTable& table);

struct PumpCatalogue {
    bool found = false;
    PumpTable table;
    QStringList skipped; // one French line per damaged record, already logged
};

// Reads and decodes the catalogue at `path`. The table holds exactly the records read; a damaged
// record is skipped and logged, never a reason to close the window.
PumpCatalogue ReadPumpCatalogue(const QString& path);
// The same over the bytes of the file; `fileName` names it in the log.
PumpCatalogue ReadPumpCatalogueBytes(const QByteArray& bytes, const QString& fileName);

// The curve of pump d run at the fraction s of its power, written into entry 0: head and flow both
// scale with √s, through (0, C0), (H0/2, m) and (H0, 0).
void ScalePumpCurve(PumpTable& table, int d, double s);

} // namespace Pumps
