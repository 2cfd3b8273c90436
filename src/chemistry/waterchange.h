#pragma once

// Planning a water change that brings the tank from its salinity S0 to a goal St: a mass balance on
// densities, the tank keeping its volume V0 while V1 litres leave and V1 litres of new water come in.
// Either the volume is given and the new water's salinity is found, or the new water's salinity is
// given and the volume is found. Salinities in g/kg, temperatures in °C, volumes in litres.

namespace WaterChange {

enum class Outcome {
    Found,            // value holds the result
    TooLittleToLower, // the new water would have to be lighter than pure water
    TooLittleToRaise, // the new water would have to be denser than any salt water
    MustBeAbove,      // raising the salinity with water below the goal
    MustBeBelow,      // lowering the salinity with water above the goal
    SameDensity,      // new water as dense as the tank: no volume changes anything
    NotComputable,    // missing volume, negative salinity: no result at all
};

struct Result {
    Outcome outcome = Outcome::NotComputable;
    double value = 0;         // salinity of the new water, or the volume to change
    double wantedDensity = 0; // density the new water must have (salinity mode, once computed)
    double difference = 0;    // the salinity step quoted by the two "insuffisant" messages
};

// Densest new water the salinity search will look for (g/l).
constexpr double kDensestNewWater = 1073;

// The salinity the new water must have when v1 litres of the tank are changed. The search runs at the
// tank temperature t0 in steps of 0.001.
Result NewWaterSalinity(double s0, double st, double t0, double v0, double v1);

// The volume of new water of salinity sc at temperature t1 to change.
Result VolumeToChange(double s0, double st, double t0, double sc, double t1, double v0);

} // namespace WaterChange
