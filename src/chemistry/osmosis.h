#pragma once

// The reverse-osmosis unit without its window: real production from the membrane's nominal rating,
// the feed pressure and the water temperature; salt rejection; the flow restrictor for a ratio of
// waste to product water; the membrane's quality from the TDS of feed and product water.
// Units: GPD = US gallons per day, bar, °C, ml/min, TDS in the meter's own unit (only the ratio counts).

#include <QString>
#include <optional>

namespace Osmosis {

// Production in gallons per day; both factors are close to 1 at 3.45 bar and 25 °C.
double RealProduction(double gpd, double bar, double celsius);
// Salt rejection in percent: 100 − 0.06 × GPD² / Q.
double Rejection(double gpd, double production);
// Waste flow in ml/min for `ratio` litres of waste per litre of product.
double WasteFlow(double ratio, double production);
// The restrictor size in ml/min, strict bounds (925 gives "850").
QString Restrictor(double wasteFlow);
// Membrane quality between 0 and 1 (never below 0, may exceed 1 with odd inputs); nothing without a
// feed TDS.
std::optional<double> Quality(double production, double tdsIn, double tdsOut);

// The input that leaves the unit without production: the rating when it is not above 0; else the
// pressure when it is too low for the membrane to give anything (under about 0.345 bar); else the
// temperature (a figure out of reach). None when there is a production.
enum class Fault { None, Rating, Pressure, Temperature };
Fault InputAtFault(double gpd, double bar, double celsius);

struct Results {
    QString qgj, qlh, ret, restr, quality; // texts of the result boxes ("?" for a figure out of reach)
    std::optional<double> marker;          // quality as a fraction of the bar, when there is one
};
// Everything the window shows; nothing when an input leaves no production (InputAtFault): the window
// then marks that input red and keeps the figures of the last sound inputs.
std::optional<Results> Compute(double gpd, double bar, double celsius, double ratio, double tdsIn,
                               double tdsOut);

} // namespace Osmosis
