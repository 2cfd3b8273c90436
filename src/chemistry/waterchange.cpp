#include "waterchange.h"

#include "seawater.h"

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
    const double target = Density(st, t0);
    const double present = Density(s0, t0);
    const double change = Density(sc, t1);
    if (s0 < st && st > sc)
        r.outcome = Outcome::MustBeAbove;
    else if (s0 > st && st < sc)
        r.outcome = Outcome::MustBeBelow;
    else if (present == change)
        r.outcome = Outcome::SameDensity;
    else {
        r.outcome = Outcome::Found;
        r.value = (target - present) * v0 / (change - present);
    }
    return r;
}

} // namespace WaterChange
