/*
 * Reads a number from text, turning both a raised RunError and a non-finite result into a quiet
 * NaN.
 */
#include "boxnumber.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <cmath>
#include <limits>

double ValOrNaN(const QString& text)
{
    try {
        const double v = Val(text);
        return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
    } catch (const RunError&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}
