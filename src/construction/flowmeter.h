#pragma once

// Graduation of a flow meter whose reading grows with the square of the flow: from one measured
// point (graduation g0 read at flow d0) the flow at any graduation g is d0 · √(g / g0).

#include <QString>
#include <optional>

namespace FlowMeter {

// Graduation i (1 to 10) of ten spread evenly up to `top`.
double Graduation(int i, double top);

// The flow at graduation g; nothing when the ratio g / g0 has no square root (a negative entry)
// or the result is not a finite number. The caller keeps g0 away from 0.
std::optional<double> FlowAt(double d0, double g, double g0);

// The flow as the window shows it: three significant digits, "?" for no flow.
QString FlowText(const std::optional<double>& flow);

} // namespace FlowMeter
