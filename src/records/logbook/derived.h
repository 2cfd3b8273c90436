#pragma once

// Values the logbook derives from the typed parameters: the water's density and specific gravity
// at the mean temperature, the salinity back from a typed density, and the alkalinity as a CaCO3
// equivalent.

#include <QString>
#include <optional>

namespace Logbook {

// KH = CaCO3 × 0.056 (dKH from ppm CaCO3).
constexpr double kKhPerCaCO3 = 0.056;

// The mean of the two temperatures, halved only when both are non-zero.
double MeanTemperature(double tMin, double tMax);
// "Densité à " & Str(T) & "°C".
QString DensityCaption(double t);

struct DensityTexts {
    QString massDensity;     // g/l, steps of 0.1 ("1023.3")
    QString specificGravity; // four decimals at most ("1.0264")
};
// The two texts for salinity s at temperature t; "?" for both when they cannot be worked out (a
// negative salinity, a temperature that gives no finite density).
DensityTexts DensityFor(double s, double t);

// The salinity (steps of 0.1 g/kg) whose density (or specific gravity, when `gravity`) first
// reaches `target` at temperature t; 0 for a target at or below that of pure water. nullopt when
// no salinity up to 200 g/kg reaches it: the search is bounded so that an absurd number typed
// never freezes the window.
std::optional<double> SalinityForDensity(double target, double t, bool gravity);
// The salinity text written into the salinity box: Str of the salinity rounded to 0.1.
QString SalinityText(double s);

} // namespace Logbook
