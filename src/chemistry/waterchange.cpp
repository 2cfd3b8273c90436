#include "waterchange.h"

#include "seawater.h"

#include <cmath>
#include <initializer_list>

namespace WaterChange {

namespace {
double Density(double salinity, double t)
{
    return SeawaterDensity(static_cast<float>(salinity), static_cast<float>(t));
}
} // namespace

Result NewWaterSalinity(double s0, double st, double t0, double v0, double v1)
{
    Result r;
    // Nothing to divide by, or a salinity with no density: no result rather than a wrong one.
    if (v1 == 0 || s0 < 0 || st < 0)
        return r;
    const double target = Density(st, t0);
    const double present = Density(s0, t0);
    r.wantedDensity = (v0 * target - (v0 - v1) * present) / v1;
    if (PureWaterDensity(t0) > r.wantedDensity) {
        r.outcome = Outcome::TooLittleToLower;
        r.difference = s0 - st;
        return r;
    }
    if (r.wantedDensity > kDensestNewWater) {
        r.outcome = Outcome::TooLittleToRaise;
        r.difference = st - s0;
        return r;
    }
    // At a very warm tank even salinity 200 may stay below the wanted density: that water cannot
    // be made, which is what the "raise" refusal says.
    const auto found = Seawater::SalinityFromMassDensity(r.wantedDensity, t0, Seawater::kWideSalinityCeiling);
    if (!found) {
        r.outcome = Outcome::TooLittleToRaise;
        r.difference = st - s0;
        return r;
    }
    r.outcome = Outcome::Found;
    r.value = *found;
    return r;
}

Result VolumeToChange(double s0, double st, double t0, double sc, double t1, double v0)
{
    Result r;
    if (s0 < 0 || st < 0 || sc < 0)
        return r;
    if (s0 < st && st > sc) {
        r.outcome = Outcome::MustBeAbove;
        return r;
    }
    if (s0 > st && st < sc) {
        r.outcome = Outcome::MustBeBelow;
        return r;
    }
    // The balance of the other way round, at the tank's temperature: there a density tells the salt,
    // and the two ways give each other's figures back. At the new water's own temperature a density
    // would tell its warmth as well: a cold water would count as saltier, a warm one could even ask a
    // negative volume.
    const double target = Density(st, t0);
    const double present = Density(s0, t0);
    const double changeAtTank = Density(sc, t0);
    if (present == changeAtTank) {
        r.outcome = Outcome::SameDensity;
        return r;
    }
    // Litres at the tank's temperature; with the goal between the two waters, between nothing and
    // the whole tank.
    const double atTank = (target - present) * v0 / (changeAtTank - present);
    // The new water is measured at its own temperature: the same mass in its own litres.
    const double changeAtItsOwn = Density(sc, t1);
    // A temperature the window refused may still stand in its box; what it gives is no density.
    for (double density : {target, present, changeAtTank, changeAtItsOwn})
        if (!(density > 0 && std::isfinite(density)))
            return r;
    r.outcome = Outcome::Found;
    r.value = atTank * changeAtTank / changeAtItsOwn;
    return r;
}

} // namespace WaterChange
