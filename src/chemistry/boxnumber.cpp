#include "boxnumber.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <limits>

double ValOrNaN(const QString& text)
{
    try {
        return Val(text);
    } catch (const RunError&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}
