#include "fieldnumber.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <cmath>
#include <limits>

namespace Construction {

double FieldNumber(const QString& text)
{
    try {
        return Val(text);
    } catch (const RunError&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

bool Finite(double value)
{
    return std::isfinite(value);
}

} // namespace Construction
