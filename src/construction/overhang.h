#pragma once

// How far the bottom glass of a tank may overhang its stand. The bottom is taken as a 1 cm strip
// held on the stand, loaded by the water above it and, at its free edge, by the vertical pane
// standing there and a share of an extra load spread over the tank's perimeter. Lengths in cm,
// masses in kg, glass and seawater at 2.425 and 1.025 kg/dm³.

#include <QString>

namespace Overhang {

constexpr double kGlassDensity = 2.425 / 1000;    // kg/cm³
constexpr double kSeawaterDensity = 1.025 / 1000; // kg/cm³
constexpr double kReference = 3.2;                // the coefficient the greatest overhang is given for
constexpr double kWarning = 2.5;                  // below it the overhang is unsafe
constexpr double kStep = 0.1;
// The coefficient search stops here (coefficient 1000) when the typed overhang is tiny.
constexpr int kMaxPasses = 10000;

struct Tank {
    double Lo = 0, La = 0, H = 0, W = 0; // length, width, height, water height (cm)
    double EF = 0, EV = 0;               // bottom and vertical glass thickness (cm)
    double Q = 0;                        // edge load (kg per cm of perimeter)
};

// The first refusal of the dimensions, or an empty text when they are acceptable.
QString DimensionRefusal(double Lo, double La, double H, double W);

// The extra load spread over the perimeter, kg per cm.
double EdgeLoad(double load, double Lo, double La);

// Greatest overhang (cm) for the safety coefficient s. The strip's bending stress is 6M/t², so the
// bottom thickness enters squared: with the free-edge load P and the water's weight per cm² w,
// w·x²/2 + P·x = (600/s)·t²/6.
double MaxOverhang(const Tank& tank, double s);

struct Rating {
    double s = 0;        // the coefficient reached, accumulated step by step as the user sees it
    int passes = 0;      // steps taken
    bool capped = false; // the search gave up at kMaxPasses: the coefficient is above s
};
// The first step of 0.1 at which `overhang` is within the greatest overhang. The caller keeps
// `overhang` above 0.
Rating SafetyCoefficient(const Tank& tank, double overhang);

// Str of the value cut down to one decimal (Int, not the nearest).
QString OneDecimalDown(double value);

enum class Verdict { Safe, TooLow, Insufficient };
Verdict Judge(double s);
// The background of the coefficient: red to green across the warning band.
int CoefficientColour(double s);

} // namespace Overhang
