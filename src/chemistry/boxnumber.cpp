#include "boxnumber.h"

#include "shell/core/Numeric.h"

#include <cmath>
#include <limits>

double ValOrNaN(const QString& text)
{
    const double v = Val(text);
    return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}
