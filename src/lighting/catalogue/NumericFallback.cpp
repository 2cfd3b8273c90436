// Stand-ins for the numeric text helpers that the shell is still completing. They are weak symbols:
// as soon as the shell's own definitions are linked they replace these, so this file can be deleted
// then without any other change. They follow the same contracts (leading blank, rounding, grouping).

#include "shell/Numeric.h"

#include <QLineEdit>
#include <cmath>

// The helpers in the unnamed namespace go without this mark: they are local to this file and
// cannot clash with the shell's symbols.
#define PELVARION_WEAK __attribute__((weak))

PELVARION_WEAK double Log10(double x)
{
    if (x == 10)
        return 1;
    return std::log(x) / std::log(10.0);
}

// Rounds towards minus infinity, not towards zero: -12.3 gives -13. Negating before and after
// therefore rounds up.
PELVARION_WEAK double Int(double x)
{
    return std::floor(x);
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
// argument must be finite and fit the integer type, as the cast is undefined otherwise.
PELVARION_WEAK long long CLng(double x)
{
    return static_cast<long long>(std::nearbyint(x));
}

// Halves go upward, for negative values too: 2.5 gives 3 and -2.5 gives -2, unlike CLng.
PELVARION_WEAK double RoundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

PELVARION_WEAK QString SignPlaceTextSingle(float value)
{
    QString digits = QString::number(std::fabs(double(value)), 'g', 7);
    // The zero before the point is dropped: 0.5 becomes " .5" and -0.5 becomes "-.5".
    if (digits.startsWith(QStringLiteral("0.")))
        digits.remove(0, 1);
    if (value == 0)
        digits = QStringLiteral("0");
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

namespace {

// Rounds to `d` decimals, halves up. A negative `d` rounds left of the point: 1234 with d = -1
// gives 1230. For a positive fraction the zero takes the place of the leading blank, so " .5"
// becomes "0.5".
QString RoundedText(double value, double d)
{
    const double scale = std::pow(10.0, d);
    const double r = std::floor(value * scale + 0.5) / scale;
    QString s = SignPlaceText(r);
    if (r > 0 && r < 1 && s.startsWith(QStringLiteral(" .")))
        s[0] = u'0';
    return s;
}

// Puts one mark before the last three characters, so the text must have no decimals. Larger
// numbers still get a single mark: 1230000 reads "1230 000".
QString Grouped(QString s, QChar mark)
{
    if (LeadingNumber(s) >= 1000)
        s.insert(s.size() - 3, mark);
    return s;
}

// Takes the number of decimals from `reference`, at most two, so that figures shown together line
// up. With reference 45.6, d is 1 and the value 7 is padded to "7.0". Grouping is reached only
// without decimals, from a reference of 100 upward.
QString FormatLikeWith(double value, double reference, QChar mark, bool zeroReference)
{
    if (value == 0)
        return QStringLiteral("0");
    double d = 2;
    // A zero reference gives two decimals either way: skipped here, or through a logarithm of
    // minus infinity that Min caps at 2.
    if (!(zeroReference && reference == 0))
        d = Min(2.0, 2 - std::floor(Log10(std::fabs(reference))));
    QString s = RoundedText(value, d);
    if (d > 0) {
        if (!s.contains(u'.'))
            s += u'.';
        while (s.size() - s.indexOf(u'.') - 1 < d)
            s += u'0';
        return s;
    }
    return Grouped(s, mark);
}

} // namespace

PELVARION_WEAK QString Format3Sig(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    // Decimals that leave three significant digits: 0.01234 gives d = 4 and 0.0123, 1234 gives d =
    // -1 and 1230. Zero has no logarithm and has already returned.
    const double d = 2 - std::floor(Log10(std::fabs(value)));
    return Grouped(RoundedText(value, d), u' ');
}

PELVARION_WEAK QString FormatLike(double value, double reference)
{
    return FormatLikeWith(value, reference, u' ', true);
}

PELVARION_WEAK QString FormatLikeDotted(double value, double reference)
{
    return FormatLikeWith(value, reference, u'.', false);
}

// Strips the leading blanks from the caller's own string, even when the answer is false. The test
// goes character by character and does not look at where a point or minus stands.
PELVARION_WEAK bool IsNumericText(QString& text)
{
    int i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    text = text.mid(i);
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!(c.isDigit() || c == u'.' || c == u'-'))
            return false;
    return true;
}

PELVARION_WEAK QString RightAlignText(double value, int width)
{
    QString s = SignPlaceText(value).mid(1);
    while (s.size() < width)
        s.prepend(u' ');
    return s;
}

// A comma counts as a point and only the first point is kept: "12,5 cm" gives "12.5" and "1.2.3"
// gives "1.23".
PELVARION_WEAK QString FilterNumericText(const QString& text)
{
    QString kept;
    bool seenPoint = false;
    for (QChar c : text) {
        if (c == u',')
            c = u'.';
        if ((c >= u'0' && c <= u'9') || c == u'-')
            kept += c;
        else if (c == u'.') {
            if (!seenPoint)
                kept += c;
            seenPoint = true;
        }
    }
    return kept;
}

PELVARION_WEAK QString FilterNumericInput(bool& busy, QLineEdit* box)
{
    const QString kept = FilterNumericText(box->text());
    // `busy` lets the box's change handler recognise the setText below as not typed. The earlier
    // value is restored rather than false, so a nested call does not end the outer one's guard.
    const bool saved = busy;
    busy = true;
    // setText moves the caret to the end, so its place is noted first and then limited to the
    // possibly shorter text.
    const int caret = box->cursorPosition();
    box->setText(kept);
    box->setCursorPosition(qMin(caret, int(kept.size())));
    busy = saved;
    return kept;
}
