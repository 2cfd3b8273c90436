#include "fieldnumber.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <cmath>
#include <limits>

namespace Construction {

double FieldNumber(const QString& text)
{
    return ValOrNaN(text);
}

bool Finite(double value)
{
    return std::isfinite(value);
}

} // namespace Construction
