#include "fieldnumber.h"

#include "shell/core/Numeric.h"

#include <cmath>
#include <limits>

namespace Construction {

double FieldNumber(const QString& text)
{
    const double v = Val(text);
    return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

bool Finite(double value)
{
    return std::isfinite(value);
}

} // namespace Construction
