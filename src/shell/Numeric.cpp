/*
 * Converts numbers to text with a sign place and reads the number at the start of a text.
 * LeadingNumber skips blanks, so it accepts the leading one SignPlaceText writes.
 */
#include "Numeric.h"

#include <cmath>

// Str: up to 15 significant digits, no exponent for ordinary magnitudes, no leading zero before ".".
QString SignPlaceText(double value)
{
    // The 'g' format turns to an exponent from 1e15 upwards and below 0.0001; LeadingNumber would
    // stop at that "e".
    QString digits = QString::number(std::fabs(value), 'g', 15);
    if (digits.startsWith(QStringLiteral("0.")))
        digits.remove(0, 1);
    if (value == 0)
        digits = QStringLiteral("0");
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

double LeadingNumber(const QString& text)
{
    QString compact;
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            compact += c;
    int end = 0;
    if (end < compact.size() && (compact[end] == u'-' || compact[end] == u'+'))
        ++end;
    bool dot = false;
    while (end < compact.size() && (compact[end].isDigit() || (!dot && compact[end] == u'.'))) {
        if (compact[end] == u'.')
            dot = true;
        ++end;
    }
    // An empty text, a lone sign or a lone point fails to convert and reads as 0.
    bool ok = false;
    const double v = compact.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}
