/*
 * Estimates what a reverse-osmosis membrane delivers and formats the figures derived from it.
 * Compute first asks InputAtFault whether there is any production, because Rejection and Quality
 * divide by it, then feeds the one real production to the other formulas.
 */
#include "osmosis.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace Osmosis {

namespace {

QString Shown(double value, const QString& pattern)
{
    return std::isfinite(value) ? FormatNumber(value, pattern) : QStringLiteral("?");
}

double PressureFactor(double bar)
{
    return bar * 0.3223 - 0.1111;
}

double TemperatureFactor(double celsius)
{
    return celsius * celsius * 0.0004627 + celsius * 0.01135 + 0.4271;
}

} // namespace

double RealProduction(double gpd, double bar, double celsius)
{
    return gpd * PressureFactor(bar) * TemperatureFactor(celsius);
}

Fault InputAtFault(double gpd, double bar, double celsius)
{
    if (!(gpd > 0))
        return Fault::Rating;
    // A pressure too low gives a production below nothing, whatever the rating.
    if (!(PressureFactor(bar) > 0))
        return Fault::Pressure;
    if (!(TemperatureFactor(celsius) > 0))
        return Fault::Temperature; // never below nothing: only a temperature that is no number

    // Factors above 0 can still multiply to 0 when the rating is tiny, and that is put down to the
    // rating.
    return RealProduction(gpd, bar, celsius) > 0 ? Fault::None : Fault::Rating;
}

double Rejection(double gpd, double production)
{
    return 100 - (gpd * 3 / 50 * gpd) / production;
}

double WasteFlow(double ratio, double production)
{
    // 16/100 turns gallons per day into litres per hour, and 1000/60 turns those into ml/min. A
    // production of 50 at ratio 4 gives 8 l/h, then about 533 ml/min, which Restrictor answers
    // with "420".
    return ratio * (1000 * (16 * production / 100) / 60);
}

QString Restrictor(double wasteFlow)
{
    if (wasteFlow > 925)
        return QStringLiteral("1000");
    if (wasteFlow > 635)
        return QStringLiteral("850");
    if (wasteFlow > 335)
        return QStringLiteral("420");
    return QStringLiteral("250");
}

std::optional<double> Quality(double production, double tdsIn, double tdsOut)
{
    if (tdsIn == 0)
        return std::nullopt;
    // For a production of 50 this is 0.06; with TDS 300 in and 9 out the quality is 1 - 9 / 0.12 /
    // 300 = 0.75.
    const double expected = production * 6 / 50 / 100;
    return Max(0.0, 1 - tdsOut * (1 / (expected * 2)) / tdsIn);
}

std::optional<Results> Compute(double gpd, double bar, double celsius, double ratio, double tdsIn,
                               double tdsOut)
{
    // A production of nothing or less has no rejection, restrictor or quality worth showing.
    if (InputAtFault(gpd, bar, celsius) != Fault::None)
        return std::nullopt;
    const double q = RealProduction(gpd, bar, celsius);
    Results r;
    r.qgj = Shown(q, QStringLiteral("0.0"));
    r.qlh = Shown(q / 100 * 16, QStringLiteral("0.0"));
    r.ret = Shown(Rejection(gpd, q), QStringLiteral("0.0"));
    const double waste = WasteFlow(ratio, q);
    // NaN fails every comparison in Restrictor and would come out as "250", so it is caught here.
    r.restr = std::isnan(waste) ? QStringLiteral("?") : Restrictor(waste);
    if (const auto quality = Quality(q, tdsIn, tdsOut)) {
        r.quality = Shown(100 * *quality, QStringLiteral("0"));
        if (std::isfinite(*quality))
            r.marker = *quality;
    }
    return r;
}

} // namespace Osmosis
