/*
 * Reduces up to three pipe sections to one equivalent pipe and gives its head loss. ComputePiping
 * first checks the sections and finds the widest outer diameter, then weights each length to that
 * reference; the resulting Piping carries the D and L that HeadLoss uses. A refusal returns early
 * with the result only partly filled, so the state has to be read first.
 */
#include "headloss.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace Pumps {

double Piping::HeadLoss(double Q) const
{
    if (!(Q > 0))
        return std::nan("");
    // The natural logarithm under a power of ten makes the loss grow as Q^1.767: doubling the flow
    // multiplies it by about 3.4.
    const double x = 0.0007 * D * D + 0.767397498 * std::log(Q) - 0.1207 * D - 3.7701;
    return L * std::pow(10.0, x);
}

QString FigureText(double value)
{
    return std::isfinite(value) ? SignPlaceText(value) : QStringLiteral("?");
}

PipingResult ComputePiping(const std::array<PipeSection, 4>& sections)
{
    PipingResult r;
    std::array<double, 4> outer{};
    double d0 = 0;
    for (int i = 1; i <= 3; ++i) {
        const PipeSection& s = sections[size_t(i)];
        outer[size_t(i)] = s.diameter + (s.inner ? kInnerAllowance : 0);
        const bool finite = std::isfinite(s.length) && std::isfinite(s.diameter) && std::isfinite(s.c90) &&
                            std::isfinite(s.c45) && std::isfinite(s.l90) && std::isfinite(s.l45);
        // A section with a diameter must have a pipe to carry the water: its weight divides by it.
        if (!finite || (s.diameter != 0 && !(outer[size_t(i)] > 0))) {
            r.state = PipingState::BadSection;
            r.badSection = i;
            return r;
        }
        d0 = i == 1 ? outer[1] : Max(d0, outer[size_t(i)]);
    }
    r.referenceText = Format3Sig(d0);
    // Reading the rounded text back makes the calculation use the same diameter as the one
    // written.
    d0 = Val(r.referenceText);
    r.piping.D = d0;
    if (d0 > kLargestDiameter) {
        r.state = PipingState::TooWide;
        return r;
    }
    double total = 0, length = 0;
    for (int i = 1; i <= 3; ++i) {
        const PipeSection& s = sections[size_t(i)];
        const double e = kElbow90 * s.c90 + kElbow45 * s.c45 + kWide90 * s.l90 + kWide45 * s.l45;
        // Fittings count in proportion to diameter: two 90° elbows at 50 mm add 2 · 3.2 · 50 = 320
        // cm.
        const double li = e * outer[size_t(i)] + s.length;
        r.equivalent[size_t(i)] = Int(li);
        if (s.diameter != 0) {
            // At equal flow the loss goes with the inverse fifth power of the diameter: 100 cm at
            // 25 mm weighs as 3200 cm at a 50 mm reference.
            const double w = std::pow(d0 / outer[size_t(i)], 5);
            total += li * w;
            length += s.length * w;
        }
        r.c90 += s.c90;
        r.c45 += s.c45;
        r.l90 += s.l90;
        r.l45 += s.l45;
    }
    // Counts or lengths beyond any pipe leave totals that are not numbers: the pipe is refused.
    if (!std::isfinite(total) || !std::isfinite(length)) {
        r.state = PipingState::BadSection;
        r.badSection = 0;
        return r;
    }
    r.equivalent[0] = Int(total);
    r.piping.L = r.equivalent[0];
    r.length = Int(length);
    return r;
}

} // namespace Pumps
