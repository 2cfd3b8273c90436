/*
 * Computes the low, high and middle value of each parameter from the salinity, the goals and the
 * latest nitrate, and colours a value text against them. SetNorms fills the table that NormColour
 * later reads, with the same goals supplying the salinity tolerance. The goal checks and the dose
 * hint stand apart from that table.
 */
#include "norms.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"

#include <cmath>

namespace Logbook {

NormTable SetNorms(float s, const Goals& goals, float latestNitrate)
{
    NormTable t;
    auto set = [&t](int i, double low, double high, double mid) {
        t.low[size_t(i)] = low;
        t.high[size_t(i)] = high;
        t.mid[size_t(i)] = mid;
    };
    const float r = s / 35.0f;
    set(1, 24, 28, 26);
    set(2, 24, 28, 26);
    set(3, goals.salinity - goals.tolerance, goals.salinity + goals.tolerance, goals.salinity);
    set(4, 7.6, 8.3, 7.95);
    set(5, 7.8, 8.5, 8.15);
    // At salinity 35 the lower bound is Int(7.5) = 7. A latest nitrate of 1 gives an upper bound
    // of 10; from 4 / 3 upwards the cap of 11 applies.
    const double low6 = Int(7.0 * double(r) + 0.5);
    const double high6 = latestNitrate != MissingValue ? Min(11.0, 3.0 * double(latestNitrate) + 7) : 11.0;
    set(6, low6, high6, (low6 + high6) / 2);
    const double low7 = low6 + 1;
    set(7, low7, 20, (low7 + 20) / 2);
    // Bounds are rounded to multiples of 5: salinity 35 gives 370 and 455 here, and 1155 and 1420
    // for parameter 9, which is derived from these rounded bounds.
    const double low8 = 5 * Int(371.7 * double(r) / 5 + 0.5);
    const double high8 = Max(1.0, 5 * Int(454.3 * double(r) / 5 + 0.5));
    set(8, low8, high8, (low8 + high8) / 2);
    const double low9 = 5 * Int(3.12 * low8 / 5 + 0.5);
    const double high9 = 5 * Int(3.12 * high8 / 5 + 0.5);
    set(9, low9, high9, (low9 + high9) / 2);
    set(10, 200, 500, 350);
    set(11, 0, goals.goal11 == 0 ? 1 : 2 * goals.goal11, goals.goal11);
    set(12, 0, goals.goal12 == 0 ? 10 : 2 * goals.goal12, goals.goal12);
    set(13, 0, goals.goal13 == 0 ? 0.1 : 2 * goals.goal13, goals.goal13);
    // Keeps each range from having zero width, as with a tolerance of 0, or parameter 6 at
    // salinity 35 and nitrate 0, where 7 to 7 becomes 6.999 to 7. The stored middle is unchanged.
    for (int i = 1; i <= kParams; ++i)
        if (t.low[size_t(i)] == t.high[size_t(i)])
            t.low[size_t(i)] -= 0.001;
    return t;
}

bool SalinityGoalHolds(double salinity)
{
    return salinity > 0;
}

bool ToleranceHolds(double tolerance, double salinity)
{
    return tolerance >= salinity / 100;
}

int SalinityTolerancePercent(const Goals& goals)
{
    // A goal of 35 with tolerance 1.5 gives 4.29, hence 4. A goal of 0 gives infinity or NaN,
    // caught before the conversion to an integer.
    const double p = goals.tolerance * 100 / goals.salinity;
    if (!std::isfinite(p))
        return 32767;
    if (p <= -32768)
        return -32768;
    if (p >= 32767)
        return 32767;
    return int(CLng(p));
}

double NormColour(const NormTable& norms, const Goals& goals, int i, const QString& text)
{
    if (i < 1 || i > kParams)
        return 0;
    int tolerance = 10;
    switch (i) {
    case 3: tolerance = SalinityTolerancePercent(goals); break;
    case 4:
    case 5: tolerance = 5; break;
    case 7:
    case 10: tolerance = 50; break;
    case 11:
    case 12:
    case 13: tolerance = 100; break;
    default: tolerance = 10; break;
    }
    // Taken from the bounds, not from mid: with goal11 at 0 the reference is 0.5 while mid holds
    // 0.
    const double reference = (norms.high[size_t(i)] + norms.low[size_t(i)]) / 2;
    return DeviationColour(text, reference, tolerance);
}

QString DoseHint(float nitrate, float phosphate)
{
    // Phosphate matters only for nitrate from 0.25 to below 1; a missing one is far below 0.04 and
    // gives 1. The 9.9 passed below fixes two decimals, so 0.5 shows as "0.50".
    double dose = 0.5;
    if (nitrate != MissingValue) {
        if (nitrate > 10)
            dose = 3;
        else if (nitrate >= 1)
            dose = 2;
        else if (nitrate >= 0.25f)
            dose = phosphate > 0.04f ? 2 : 1;
    }
    return DecArrondi(dose, 9.9);
}

} // namespace Logbook
