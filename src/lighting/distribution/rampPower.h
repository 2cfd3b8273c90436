#pragma once

// Illuminance and PAR of the laid-out ramps at four levels of the tank for a dimmer power, and the
// "power/light" text that carries the chosen power between the windows.

#include <QString>
#include <array>

namespace Distribution {

// Levels: 0 at the surface, 1 just below it, 2 mid-depth, 3 at the bottom.
struct PowerFigures {
    double lightPercent = 0;
    std::array<QString, 4> lux;
    std::array<QString, 4> par; // empty when the PPF is negative
};

// `ramps` lit luminaires of `flux` lm and `ppf` µmol/s at `powerPercent` %; areas in m², water in cm.
// A tank area of 0 or less (or a result that is not a number) gives empty figures.
PowerFigures RampPowerFigures(double powerPercent, double ramps, double litArea, double tankArea,
                              double waterCm, double flux, double ppf);

// The power and light parts of a "power/light" text, each read by its leading number (" 80/ 87");
// without "/" both are 100. A part beyond the range of numbers reads as NaN.
struct PowerLight {
    double power = 100;
    double light = 100;
    bool hasSlash = false;
};
PowerLight ParsePowerLight(const QString& text);
// Str of the whole parts, joined by "/" (" 80/ 86").
QString PowerLightText(double powerPercent, double lightPercent);

} // namespace Distribution
