#pragma once

// Planning a water change that brings the tank from its salinity S0 to a goal St, the tank keeping its
// volume V0 at its temperature: the new water's V1 litres, measured at its own temperature, are as many
// of the same mass at the tank's, and that many litres of the tank leave. Either the volume is given and
// the new water's salinity is found, or the new water's salinity is given and the volume is found; both
// are a mass balance on densities at the tank's temperature, so each gives the other's figure back at
// any temperature of the new water. Salinities in g/kg, temperatures in °C, volumes in litres.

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

// The salinity the new water must have when v1 litres of the tank are changed for v1 litres of new
// water measured at its temperature t1, as VolumeToChange gives them. The balance is at the tank's
// temperature t0, where those litres are the ones of the same mass; the search runs in steps of 0.001.
// wantedDensity is the density at t0 the new water must have.
Result NewWaterSalinity(double s0, double st, double t0, double v0, double v1, double t1);

// The volume of new water of salinity sc, measured at its temperature t1, to change. Salinity is salt
// per kilogram whatever the temperature, so t1 only gives the mass of the new water's litres: a cold
// water is no saltier than a warm one, and the volume is the tank's at most (in litres at the tank's
// temperature) whenever the goal lies between the tank's salinity and the new water's.
Result VolumeToChange(double s0, double st, double t0, double sc, double t1, double v0);

} // namespace WaterChange
