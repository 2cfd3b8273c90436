#pragma once

// The laboratory correction calculator: the ratio of the newest laboratory value to the home value
// measured before it, and the conversion of a home value to what the laboratory would give and back.

#include <QString>

namespace Logbook {

// The factor box: Format3Sig(lab / home) when both exist, "?  " for a home value of 0, "1" when
// either is missing (MissingValue).
QString FactorText(float home, float lab);
// The laboratory value for a typed home value: Format3Sig(factor × home); "?  " when the factor
// box shows no factor.
QString LabFromHome(const QString& factorText, const QString& homeText);
// The home value for a typed laboratory value: Format3Sig(lab / factor); "?  " when the factor is
// missing or 0 (no home value corresponds).
QString HomeFromLab(const QString& factorText, const QString& labText);

inline const QString kNoFactor = QStringLiteral("?  ");

} // namespace Logbook
