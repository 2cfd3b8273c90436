/*
 * Turns record lines into tables of numbers and corrects home values by the analyses around them.
 * BuildHistory fills the dates and measured values first, since the correction reads them:
 * FindNeighbours locates the analyses around each record and FactorFrom makes a ratio of them,
 * which CorrectionFactor also gives for a single record. Records count from 1, so 0 means none in
 * the neighbour lists. LastValue reads the finished tables, whereas DefaultHistoryWindow works
 * straight from the lines.
 */
#include "history.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace Logbook {

bool IsCorrectedParameter(int p)
{
    return p == 3 || p == 6 || p == 8 || p == 9 || p == 12 || p == 13;
}

namespace {

bool IsLab(const HistoryTables& t, int p, int j)
{
    const HistoryEntry& e = t.measured[size_t(j)][size_t(p)];
    return e.laboratory && e.value != MissingValue;
}

// A home partner: a home measurement above 0 (a 0 would give an infinite ratio).
bool IsPartner(const HistoryTables& t, int p, int j)
{
    const HistoryEntry& e = t.measured[size_t(j)][size_t(p)];
    return !e.laboratory && e.value != MissingValue && e.value > 0;
}

// Days with a fraction: noon adds 0.5, so measurements of one day can still be told apart. An
// invalid moment counts as 0.
double DayNumber(const QDateTime& when)
{
    if (!when.isValid())
        return 0;
    return double(when.date().toJulianDay()) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

// For one parameter: the nearest laboratory record newer and older than each record, and the home
// partner of each laboratory record, so that correcting ten years of records stays linear.
struct Neighbours {
    std::vector<int> newerLab, olderLab, partner;
};

// One pass from each end. The neighbour is noted before `last` moves on, so an analysis is never
// its own neighbour. A partner is the nearest older home value above 0: of five records with
// analyses at 2 and 4, record 3 gets 2 as newer and 4 as older, and their partners are 3 and 5.
Neighbours FindNeighbours(const HistoryTables& t, int p)
{
    const int n = t.Count();
    Neighbours nb;
    nb.newerLab.assign(size_t(n + 2), 0);
    nb.olderLab.assign(size_t(n + 2), 0);
    nb.partner.assign(size_t(n + 2), 0);
    int last = 0;
    for (int j = 1; j <= n; ++j) {
        nb.newerLab[size_t(j)] = last;
        if (IsLab(t, p, j))
            last = j;
    }
    last = 0;
    int nextPartner = 0;
    for (int j = n; j >= 1; --j) {
        nb.olderLab[size_t(j)] = last;
        if (IsLab(t, p, j)) {
            last = j;
            nb.partner[size_t(j)] = nextPartner;
        }
        if (IsPartner(t, p, j))
            nextPartner = j;
    }
    return nb;
}

// Time runs between the dates of the home partners, not of the analyses. With ratios of 1.1 at day
// 20 and 1.3 at day 10, a record of day 15 gets 1.1 + 0.2 * (-5 / -10) = 1.2. An analysis without
// a partner is left out, and a single remaining ratio applies unchanged at whatever distance.
double FactorFrom(const HistoryTables& t, int p, int j, int newer, int newerPartner, int older,
                  int olderPartner)
{
    auto value = [&t, p](int k) { return double(t.measured[size_t(k)][size_t(p)].value); };
    const bool newPair = newer > 0 && newerPartner > 0;
    const bool oldPair = older > 0 && olderPartner > 0;
    const double fNew = newPair ? std::fabs(value(newer)) / value(newerPartner) : 1;
    const double fOld = oldPair ? std::fabs(value(older)) / value(olderPartner) : 1;
    if (newPair && oldPair) {
        const double span =
            DayNumber(t.dates[size_t(olderPartner)]) - DayNumber(t.dates[size_t(newerPartner)]);
        // Two home partners measured at the same moment give no time to interpolate over: the newer
        // analysis's ratio stands.
        if (span == 0)
            return fNew;
        return fNew + (fOld - fNew) *
                          (DayNumber(t.dates[size_t(j)]) - DayNumber(t.dates[size_t(newerPartner)])) / span;
    }
    if (oldPair)
        return fOld;
    if (newPair)
        return fNew;
    return 1;
}

} // namespace

// Searches all records again at each call, which is why BuildHistory finds the neighbours once per
// parameter instead. j runs from 1 to Count().
double CorrectionFactor(const HistoryTables& t, int p, int j)
{
    const Neighbours nb = FindNeighbours(t, p);
    const int newer = nb.newerLab[size_t(j)];
    const int older = nb.olderLab[size_t(j)];
    return FactorFrom(t, p, j, newer, newer ? nb.partner[size_t(newer)] : 0, older,
                      older ? nb.partner[size_t(older)] : 0);
}

HistoryTables BuildHistory(const QStringList& records)
{
    HistoryTables t;
    const int n = int(records.size());
    // One row more than there are records, because Count() is the size of dates less one.
    t.dates.assign(size_t(n + 1), QDateTime());
    t.measured.assign(size_t(n + 1), {});
    t.corrected.assign(size_t(n + 1), {});
    t.homeReference.fill(MissingValue);
    t.labReference.fill(MissingValue);
    t.homeReference[0] = t.labReference[0] = 0;
    for (auto& row : t.corrected)
        row.fill(MissingValue);

    for (int j = 1; j <= n; ++j) {
        const QString& line = records[j - 1];
        t.dates[size_t(j)] = LineDate(line);
        const bool lab = IsLaboratoryLine(line);
        for (int p = 1; p <= kParams; ++p) {
            const QString field = ValueField(line, p);
            HistoryEntry& e = t.measured[size_t(j)][size_t(p)];
            // A blank field, or one no number stands for ("n.m."), is not a measurement.
            const std::optional<double> v = StoredValue(field);
            // A value too large for a float is dropped like a blank, before the conversion below.
            if (!v || std::fabs(*v) > 3e38)
                continue;
            e.value = float(*v);
            // Records run from the newest, so the first value found is the newest. The first
            // analysis then clears the home reference for the next older value to fill: home 400,
            // laboratory 420, home 410 end as 420 and 410. This step must stay ahead of the
            // laboratory one, or the analysis would fill the home reference it has just cleared.
            if (t.homeReference[size_t(p)] == MissingValue)
                t.homeReference[size_t(p)] = e.value;
            if (lab && IsCorrectedParameter(p)) {
                e.laboratory = true;
                t.hasLaboratory = true;
                if (t.labReference[size_t(p)] == MissingValue) {
                    t.labReference[size_t(p)] = e.value;
                    t.homeReference[size_t(p)] = MissingValue;
                }
            }
        }
    }

    if (!t.hasLaboratory)
        return t;
    for (int p = 1; p <= kParams; ++p) {
        if (!IsCorrectedParameter(p))
            continue;
        const Neighbours nb = FindNeighbours(t, p);
        for (int j = 1; j <= n; ++j) {
            const HistoryEntry& e = t.measured[size_t(j)][size_t(p)];
            if (e.value == MissingValue)
                continue;
            if (e.laboratory) {
                t.corrected[size_t(j)][size_t(p)] = e.value;
                continue;
            }
            const int newer = nb.newerLab[size_t(j)];
            const int older = nb.olderLab[size_t(j)];
            const double f = FactorFrom(t, p, j, newer, newer ? nb.partner[size_t(newer)] : 0, older,
                                        older ? nb.partner[size_t(older)] : 0);
            const double m = e.value;
            const double c = SafeVal(DecArrondi(m * f, m == 0 ? 999 : m));
            // A result that is not finite leaves a gap in the series instead of an infinity.
            t.corrected[size_t(j)][size_t(p)] = std::isfinite(c) ? float(c) : MissingValue;
        }
    }
    return t;
}

// A `from` below 1 starts at the newest record, and one past the oldest finds nothing. Laboratory
// values count in both series.
float LastValue(const HistoryTables& t, int p, int series, int from)
{
    if (p < 1 || p > kParams || t.Count() < 1)
        return MissingValue;
    for (int j = std::max(1, from); j <= t.Count(); ++j) {
        const float v =
            series == 2 ? t.corrected[size_t(j)][size_t(p)] : t.measured[size_t(j)][size_t(p)].value;
        if (v != MissingValue)
            return v;
    }
    return MissingValue;
}

HistoryWindowLists DefaultHistoryWindow(const QStringList& records, const QDate& today)
{
    HistoryWindowLists w;
    if (records.isEmpty())
        return w;
    const QString& oldest = records.last();
    const int y0 = int(SafeVal(oldest.mid(6, 4)));
    const int m0 = int(SafeVal(oldest.mid(3, 2)));
    const QDateTime newest = LineDate(records.first());
    int top = today.year();
    if (newest.isValid() && newest.date().year() > top)
        top = newest.date().year();
    // Years outside what a record date can hold keep the list to this year alone.
    const int bottom = (y0 >= 1000 && y0 <= top) ? y0 : top;
    for (int y = top; y >= bottom; --y)
        w.years.push_back(y);
    // Both end months count. With today in 11/2026, an oldest record of 03/2026 gives 9 months and
    // selects that month (indices 0 and 2); one of 03/2024 gives 33 and selects 11/2025 (indices 1
    // and 10).
    const int months = 12 * (today.year() - y0) + today.month() - m0 + 1;
    if (months < 12) {
        w.yearIndex = std::clamp(top - y0, 0, int(w.years.size()) - 1);
        w.monthIndex = std::clamp(m0 - 1, 0, 11);
    } else {
        // The clamp matters when the list holds a single year and so has no entry for last year.
        w.yearIndex = std::clamp(top - (today.year() - 1), 0, int(w.years.size()) - 1);
        w.monthIndex = today.month() - 1;
    }
    return w;
}

} // namespace Logbook
