/*
 * Refuses NaN and both infinities before a figure is used.
 */
#include "fieldnumber.h"

#include <cmath>

namespace Construction {

bool Finite(double value)
{
    return std::isfinite(value);
}

} // namespace Construction
