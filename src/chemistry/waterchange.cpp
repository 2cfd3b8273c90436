#include "waterchange.h"

#include "seawater.h"

#include <cmath>
#include <initializer_list>

namespace WaterChange {

namespace {
// A relative shortfall of a density far below anything measured or shown.
constexpr double kUnseenShortfall = 1e-9;

double Density(double salinity, double t)
{
    return SeawaterDensity(static_cast<float>(salinity), static_cast<float>(t));
}
} // namespace

Result NewWaterSalinity(double s0, double st, double t0, double v0, double v1, double t1)
{
    Result r;
    // Nothing to divide by, or a salinity with no density: no result rather than a wrong one.
    if (v1 == 0 || s0 < 0 || st < 0)
        return r;
    const double target = Density(st, t0);
    const double present = Density(s0, t0);
    // The v1 litres are the new water's at its own temperature, as the volume the other way gives:
    // at the tank's they are the litres of the same mass, which the water's salinity settles. Each
    // salinity tried asks its own density: the one its litres at the tank's temperature must have.
    // New water at the tank's temperature keeps its litres as they are (a density over itself is 1).
    bool noDensity = false;
    const auto wantedAt = [&](double sc, double densityAtTank) {
        const double ratio = Density(sc, t1) / densityAtTank;
        if (!(ratio > 0 && std::isfinite(ratio) && densityAtTank > 0)) {
            noDensity = true;
            return 0.0;
        }
        const double litres = v1 * ratio;
        return (v0 * target - (v0 - litres) * present) / litres;
    };
    r.wantedDensity = wantedAt(0, Density(0, t0));
    // A temperature the window refused may still stand in its box; what it gives is no density.
    if (noDensity)
        return r;
    // The volume the other way gives for pure water comes back short of it by the last digits of a
    // double, a shortfall no figure shows: that volume is enough.
    if (PureWaterDensity(t0) * (1 - kUnseenShortfall) > r.wantedDensity) {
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
    const auto found = Seawater::SalinityReaching(0, Seawater::kWideSalinityCeiling, [&](double sc) {
        const double densityAtTank = Density(sc, t0);
        const double wanted = wantedAt(sc, densityAtTank);
        // No density stops the climb; it is told below.
        return noDensity ? 0.0 : densityAtTank - wanted;
    });
    if (noDensity)
        return Result{};
    if (!found) {
        r.outcome = Outcome::TooLittleToRaise;
        r.difference = st - s0;
        return r;
    }
    r.outcome = Outcome::Found;
    r.value = *found;
    r.wantedDensity = wantedAt(*found, Density(*found, t0));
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
    // and the two ways give each other's figures back, both counting the new water's litres at its
    // own temperature. At the new water's own temperature a density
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
