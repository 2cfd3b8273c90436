#pragma once

// Conversions between the five ways a reef keeper states how salty water is: practical salinity,
// conductivity (mS/cm), specific gravity, mass density (g/l) and salt per litre of seawater (g/l).
// Salinity is the pivot: everything is computed from it, and every other quantity is turned back into
// salinity by stepping the salinity up until the forward formula reaches the wanted value. The step
// sizes decide the digits the window shows, so they are kept as they are; only the end of each search
// is ours: a wanted value that no salinity up to the search's ceiling reaches gives no result
// (std::nullopt) instead of a loop that never ends.
//
// Temperatures are in °C, read from the column's temperature box; densities in kg/m³ (= g/l).

#include "shell/formulas/SeawaterDensity.h"

#include <functional>
#include <optional>

namespace Seawater {

// Standard seawater of salinity 35 at 15 °C, zero sea pressure.
constexpr double kReferenceConductivity = 42.914;
// The salinity bridge takes one atmosphere of pressure as 10.1325 dbar, not as zero.
constexpr double kPressure = 10.1325;

constexpr double kConductivityStep = 0.01;
constexpr double kGravityStep = 0.01;
constexpr double kFineStep = 0.001; // salt per litre, mass density, water change

// How far the searches may go. Mass density has no range check of its own, so its search stops at
// salinity 100, like the tank's salinity box. Salt per litre is checked at 100 g/l before the search,
// which salinity 100 covers at every accepted temperature. A specific gravity of 1.1 is accepted and
// needs about 130 at 25 °C, hence the wider ceiling for that search and for the water change.
constexpr double kSalinityCeiling = 100;
constexpr double kWideSalinityCeiling = 200;
// Conductivity search: far above what salinity 200 gives at any temperature the window accepts.
constexpr double kConductivityCeiling = 1000;

// Practical salinity (PSS-78) of a conductivity at temperature t; a negative result becomes 0.
// A negative conductivity raises RunError 5.
double SalinityFromConductivity(double conductivity, double t);

struct ConductivityFound {
    double conductivity; // first step value whose salinity reaches the target
    double salinity;     // the salinity of that conductivity: the target or up to one step above
};
// The window shows this conductivity and goes on with this (slightly moved) salinity.
std::optional<ConductivityFound> ConductivityFromSalinity(double salinity, double t,
                                                          double ceiling = kConductivityCeiling);

// Mass density of seawater over that of pure water at the same temperature.
double SpecificGravity(double salinity, double t);
// First multiple of 0.01 whose specific gravity reaches sg.
std::optional<double> SalinityFromSpecificGravity(double sg, double t, double ceiling = kWideSalinityCeiling);

// Grams of salt in a litre of seawater.
double SaltPerLitre(double salinity, double t);
// First multiple of 0.001 whose salt per litre reaches gl (0 for gl ≤ 0).
std::optional<double> SalinityFromSaltPerLitre(double gl, double t, double ceiling = kSalinityCeiling);

// First multiple of 0.001 whose mass density at t reaches rho (0 at or below pure water).
std::optional<double> SalinityFromMassDensity(double rho, double t, double ceiling = kSalinityCeiling);

// The same climb for any figure that grows with the salinity: the first multiple of 0.001 at which
// `reached` comes up to `wanted`.
std::optional<double> SalinityReaching(double wanted, double ceiling, const std::function<double(double)>& reached);

} // namespace Seawater
