/*
 * Writes the ratio of a laboratory value to a home value as text; the two conversions read that
 * text back to multiply or divide by it, and answer kNoFactor when it holds no ratio.
 */
#include "labadjust.h"

#include "logrecord.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace Logbook {

QString FactorText(float home, float lab)
{
    // A factor of 1 lets both conversions give back the typed value, apart from its formatting.
    if (home == MissingValue || lab == MissingValue)
        return QStringLiteral("1");
    if (home == 0)
        return kNoFactor;
    return Format3Sig(double(lab) / double(home));
}

QString LabFromHome(const QString& factorText, const QString& homeText)
{
    const double f = TypedNumber(factorText), h = TypedNumber(homeText);
    const double v = f * h;
    if (factorText == kNoFactor || !std::isfinite(v))
        return kNoFactor;
    return Format3Sig(v);
}

QString HomeFromLab(const QString& factorText, const QString& labText)
{
    const double f = TypedNumber(factorText), l = TypedNumber(labText);
    if (factorText == kNoFactor || f == 0 || !std::isfinite(l / f))
        return kNoFactor;
    return Format3Sig(l / f);
}

} // namespace Logbook
