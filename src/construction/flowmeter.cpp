#include "flowmeter.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace FlowMeter {

double Graduation(int i, double top)
{
    return i * top / 10;
}

std::optional<double> FlowAt(double d0, double g, double g0)
{
    const double ratio = g / g0;
    if (!(ratio >= 0))
        return std::nullopt;
    const double flow = d0 * std::pow(ratio, 0.5);
    if (!std::isfinite(flow))
        return std::nullopt;
    return flow;
}

QString FlowText(const std::optional<double>& flow)
{
    if (!flow)
        return QStringLiteral("?");
    // Below the smallest normal double the three-digit rounding has no power of ten to work with.
    if (*flow != 0 && std::fabs(*flow) < 1e-290)
        return QStringLiteral("0");
    return Format3Sig(*flow);
}

} // namespace FlowMeter
