#include "shell/core/Numeric.h"

#include "shell/core/RunError.h"

#include <QStringList>
#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr int kInvalidCall = 5;
constexpr int kTypeMismatch = 13;

// Qt's shortest-form writer gives correctly rounded digits; we only reshape its text into the
// sign-place form with a "E+05" style exponent that LeadingNumber reads back.
QString SignPlaceDigits(double value, int significant)
{
    if (value == 0)
        return QStringLiteral(" 0");
    if (!std::isfinite(value))
        return QStringLiteral("?");
    // Whole numbers below the exponent form, by far the most written, are their digits: no general
    // conversion for them (a list of thousands of rows writes several per row at every key).
    const double magnitude = std::fabs(value);
    if (magnitude == std::floor(magnitude) && magnitude < std::pow(10.0, significant)) {
        char buf[20];
        int i = 20;
        auto u = static_cast<unsigned long long>(magnitude);
        do {
            buf[--i] = char('0' + u % 10);
            u /= 10;
        } while (u);
        buf[--i] = value < 0 ? '-' : ' ';
        return QString::fromLatin1(buf + i, 20 - i);
    }
    QString digits = QString::number(magnitude, 'g', significant);
    // Near the top of the range the rounded digits may name a number beyond it, which would not
    // read back: those digits are cut instead of rounded.
    if (std::fabs(value) > 1e308 && !std::isfinite(digits.toDouble())) {
        QString full = QString::number(std::fabs(value), 'e', 16); // d.dddddddddddddddde+XXX
        const qsizetype e = full.indexOf(u'e');
        QString mantissa = full.left(1 + 1 + (significant - 1));
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
        if (mantissa.endsWith(u'.'))
            mantissa.chop(1);
        digits = mantissa + full.mid(e);
    }
    const qsizetype e = digits.indexOf(u'e');
    if (e >= 0)
        digits[e] = u'E';
    if (digits.startsWith(QStringLiteral("0.")))
        digits.remove(0, 1);
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + digits;
}

bool IsIgnoredBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Reads the number at the start of `text` the way Val does. `consumed` receives how many characters
// of `text` (blanks included) belong to the number; `found` whether any digit was read.
double ParseLeading(const QString& text, qsizetype* consumed, bool* found)
{
    QString mantissa;
    QString exponent;
    qsizetype i = 0;
    qsizetype last = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && IsIgnoredBlank(text[i]))
            ++i;
    };
    skipBlanks();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        mantissa += text[i] == u'-' ? u'-' : u'+';
        ++i;
    }
    bool digits = false;
    bool dot = false;
    for (;;) {
        skipBlanks();
        if (i >= n)
            break;
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            mantissa += c;
            digits = true;
        } else if (c == u'.' && !dot) {
            mantissa += c;
            dot = true;
        } else {
            break;
        }
        ++i;
        last = i;
    }
    if (digits && i < n && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
        qsizetype j = i + 1;
        QString sign;
        auto skip = [&] {
            while (j < n && IsIgnoredBlank(text[j]))
                ++j;
        };
        skip();
        if (j < n && (text[j] == u'-' || text[j] == u'+')) {
            sign = text[j];
            ++j;
        }
        QString expDigits;
        for (;;) {
            skip();
            if (j < n && text[j] >= u'0' && text[j] <= u'9') {
                expDigits += text[j];
                ++j;
                last = j;
            } else {
                break;
            }
        }
        if (!expDigits.isEmpty())
            exponent = QStringLiteral("e") + sign + expDigits;
    }
    if (consumed)
        *consumed = digits ? last : 0;
    if (found)
        *found = digits;
    if (!digits)
        return 0.0;
    if (mantissa.endsWith(u'.'))
        mantissa.chop(1);
    if (mantissa == u'-' || mantissa == u'+')
        mantissa += u'0';
    bool ok = false;
    const double v = (mantissa + exponent).toDouble(&ok);
    if (!ok || std::isinf(v)) {
        // An exponent far below the smallest double reads 0; a number beyond the range is an overflow.
        if (!std::isinf(v) && v == 0)
            return 0.0;
        RaiseError(RunErrors::Overflow, QStringLiteral("Dépassement de capacité"));
    }
    return v;
}

// The decimal digits of |value| at 15 significant digits, rounded halves away from zero at
// `decimals` places. Working on the decimal form keeps 1.005 at "1.01", as a user reads it.
void RoundDecimal(double magnitude, int decimals, QString& whole, QString& fraction)
{
    const QString sci = QString::number(magnitude, 'e', 14); // d.dddddddddddddde+XX
    const qsizetype e = sci.indexOf(u'e');
    QString digits = sci.left(1) + sci.mid(2, e - 2);
    const int exponent = sci.mid(e + 1).toInt();
    int point = exponent + 1; // digits before the decimal point
    if (magnitude == 0) {
        digits = QStringLiteral("0");
        point = 1;
    }
    if (point < 1) {
        digits.prepend(QString(1 - point, u'0'));
        point = 1;
    }
    const int keep = point + decimals;
    if (digits.size() < keep + 1)
        digits += QString(keep + 1 - digits.size(), u'0');
    const bool up = digits[keep] >= u'5';
    digits.truncate(keep);
    if (up) {
        int k = keep - 1;
        while (k >= 0 && digits[k] == u'9') {
            digits[k] = u'0';
            --k;
        }
        if (k >= 0) {
            digits[k] = QChar(digits[k].unicode() + 1);
        } else {
            digits.prepend(u'1');
            ++point;
        }
    }
    whole = digits.left(point);
    fraction = digits.mid(point);
    while (whole.size() > 1 && whole[0] == u'0')
        whole.remove(0, 1);
    if (whole == u'0')
        whole.clear();
}

QString GroupThousands(const QString& whole, QChar mark)
{
    QString out;
    const qsizetype n = whole.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += mark;
        out += whole[i];
    }
    return out;
}

// Literal parts of a pattern: "\x" and "..." stand for themselves.
QString Literal(const QString& part)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\\' && !quoted && i + 1 < part.size()) {
            out += part[++i];
        } else {
            out += c;
        }
    }
    return out;
}

bool IsPlaceholder(QChar c)
{
    return c == u'0' || c == u'#' || c == u'.' || c == u',';
}

QString FormatSection(double magnitude, bool negative, const QString& section)
{
    qsizetype first = -1;
    qsizetype last = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"')
            quoted = !quoted;
        if (quoted || c == u'"')
            continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (IsPlaceholder(c)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (section.contains(u'%'))
        magnitude *= 100;
    if (first < 0) // no digit place at all: the pattern is a text of its own
        return Literal(section);
    const QString body = section.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(u'.');
    const QString intPattern = point < 0 ? body : body.left(point);
    const QString fracPattern = point < 0 ? QString() : body.mid(point + 1);
    const int forcedWhole = int(intPattern.count(u'0'));
    const bool grouped = intPattern.contains(u',');
    int decimals = 0;
    int forcedDecimals = 0;
    for (QChar c : fracPattern) {
        if (c == u'0' || c == u'#') {
            ++decimals;
            if (c == u'0')
                forcedDecimals = decimals;
        }
    }
    QString whole;
    QString fraction;
    RoundDecimal(magnitude, decimals, whole, fraction);
    while (fraction.size() > forcedDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    if (whole.size() < forcedWhole)
        whole.prepend(QString(forcedWhole - whole.size(), u'0'));
    if (grouped)
        whole = GroupThousands(whole, u' ');
    QString number = whole;
    if (!fraction.isEmpty())
        number += u'.' + fraction;
    // A value that rounds to nothing but zeros shows no minus sign.
    bool allZero = true;
    for (QChar c : whole + fraction)
        if (c >= u'1' && c <= u'9')
            allZero = false;
    return (negative && !allZero ? QStringLiteral("-") : QString()) + Literal(section.left(first)) + number +
           Literal(section.mid(last + 1));
}

QStringList SplitSections(const QString& pattern)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
        if (c == u'\\' && i + 1 < pattern.size())
            current += pattern[++i];
    }
    sections << current;
    return sections;
}

// Three-significant-digit and like-reference texts share their rounding and their "0." rule.
QString RoundedSignPlace(double value, int d)
{
    double r = 0;
    if (d >= -300 && d <= 300) {
        const double scale = std::pow(10.0, d);
        r = std::floor(value * scale + 0.5) / scale;
    } else {
        // Beyond 1E300 one power of ten would overflow: scale in two halves.
        const double a = std::pow(10.0, d / 2), b = std::pow(10.0, d - d / 2);
        r = std::floor(value * a * b + 0.5) / a / b;
    }
    if (!std::isfinite(r)) // rounding up past the largest double
        r = value;
    QString s = SignPlaceText(r);
    if (r > 0 && r < 1 && s.startsWith(QStringLiteral(" .")))
        s[0] = u'0';
    else if (r < 0 && r > -1 && s.startsWith(QStringLiteral("-.")))
        s.insert(1, u'0'); // "-0.353", as a positive one reads "0.353"
    return s;
}

QString InsertThousandsMark(QString s, QChar mark)
{
    // An exponent form has no thousands to mark, nor has a negative number. Every group of three
    // digits of the whole part gets its mark: " 832 000 000 000 000", not " 832000000000 000".
    if (LeadingNumber(s) < 1000 || s.contains(u'E'))
        return s;
    qsizetype first = 0;
    while (first < s.size() && !s[first].isDigit())
        ++first;
    qsizetype end = s.indexOf(u'.');
    if (end < 0)
        end = s.size();
    for (qsizetype at = end - 3; at > first; at -= 3)
        s.insert(at, mark);
    return s;
}

QString FormatLikeWith(double value, double reference, bool zeroReferenceAllowed, QChar mark)
{
    if (!std::isfinite(value) || !std::isfinite(reference))
        return QStringLiteral("?");
    if (value == 0)
        return QStringLiteral("0");
    int d = 2;
    if (reference != 0 || !zeroReferenceAllowed)
        d = int(Min(2.0, 2.0 - std::floor(Log10(std::fabs(reference)))));
    QString s = RoundedSignPlace(value, d);
    // From 1E+15 up the text has an exponent, whose mantissa digits are no decimals to pad or cut
    // (" 2.92E+48" cut to two decimals would read 2.92): it stays as it reads back.
    if (d > 0 && s.contains(u'E'))
        return s;
    if (d > 0) {
        qsizetype point = s.indexOf(u'.');
        if (point < 0) {
            s += u'.';
            point = s.size() - 1;
        }
        const qsizetype after = s.size() - point - 1;
        if (after < d)
            s += QString(d - after, u'0');
        else if (after > d)
            s.truncate(point + 1 + d);
        return s;
    }
    return InsertThousandsMark(s, mark);
}

} // namespace

QString SignPlaceText(double value)
{
    return SignPlaceDigits(value, 15);
}

QString SignPlaceTextSingle(float value)
{
    return SignPlaceDigits(double(value), 7);
}

double LeadingNumber(const QString& text)
{
    return ParseLeading(text, nullptr, nullptr);
}

double ValOrNaN(const QString& text)
{
    try {
        const double v = LeadingNumber(text);
        return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
    } catch (const RunError&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

double TypedNumber(const QString& text)
{
    // Most boxes hold no comma: no copy of their text at each key.
    if (!text.contains(u','))
        return ValOrNaN(text);
    return ValOrNaN(QString(text).replace(u',', u'.'));
}

double Int(double x)
{
    return std::floor(x);
}

long long CLng(double x)
{
    if (std::isnan(x) || std::fabs(x) >= 9.2e18)
        RaiseError(RunErrors::Overflow, QStringLiteral("Dépassement de capacité"));
    // nearbyint follows the current rounding mode, which is to-nearest-even unless someone changed it.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(saved);
    return static_cast<long long>(r);
}

double RoundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

QString FormatNumber(double value, const QString& pattern)
{
    const QStringList sections = SplitSections(pattern);
    // "%" multiplies by 100, which may itself leave the range.
    if (!std::isfinite(value) || (pattern.contains(u'%') && !std::isfinite(value * 100)))
        return QStringLiteral("?");
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return FormatSection(-value, false, sections[1]);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return FormatSection(0, false, sections[2]);
    return FormatSection(std::fabs(value), value < 0, sections[0]);
}

bool IsNumericText(QString& text)
{
    qsizetype blanks = 0;
    while (blanks < text.size() && text[blanks] == u' ')
        ++blanks;
    text.remove(0, blanks);
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-'))
            return false;
    return true;
}

QString RightAlignText(double value, int width)
{
    QString s = SignPlaceText(value).mid(1);
    if (s.size() < width)
        s.prepend(QString(width - s.size(), u' '));
    return s;
}

QString Format3Sig(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("?");
    if (value == 0)
        return QStringLiteral("0");
    const int d = int(2 - std::floor(Log10(std::fabs(value))));
    return InsertThousandsMark(RoundedSignPlace(value, d), u' ');
}

QString FormatLike(double value, double reference)
{
    return FormatLikeWith(value, reference, true, u' ');
}

QString FormatLikeDotted(double value, double reference)
{
    return FormatLikeWith(value, reference, false, u'.');
}

QString FilterNumericText(const QString& text)
{
    QString kept;
    bool pointSeen = false;
    for (QChar c : text) {
        if (c == u',')
            c = u'.';
        if ((c >= u'0' && c <= u'9') || c == u'-') {
            kept += c;
        } else if (c == u'.') {
            if (!pointSeen)
                kept += c;
            pointSeen = true;
        }
    }
    return kept;
}

QString ReadNumberText(const QString& item)
{
    const QString trimmed = item.trimmed();
    double value = 0;
    if (!trimmed.isEmpty()) {
        qsizetype consumed = 0;
        bool found = false;
        value = ParseLeading(trimmed, &consumed, &found);
        if (!found || consumed != trimmed.size())
            RaiseError(kTypeMismatch, QStringLiteral("Type incompatible"));
        if (!std::isfinite(value))
            RaiseError(RunErrors::Overflow, QStringLiteral("Dépassement de capacité"));
    }
    QString s = SignPlaceText(value);
    for (qsizetype i = 1; i < s.size() - 1; ++i)
        if (s[i] == u',')
            s[i] = u'.';
    s.remove(0, 1);
    if (value < 0)
        s.prepend(u'-');
    return s;
}

double Log10(double x)
{
    if (!(x > 0))
        RaiseError(kInvalidCall, QStringLiteral("Argument ou appel de procédure incorrect"));
    if (x == 10)
        return 1;
    static const double ln10 = std::log(10.0);
    return std::log(x) / ln10;
}

double ArcSin(double x)
{
    if (std::fabs(x) == 1)
        RaiseError(RunErrors::DivisionByZero, QStringLiteral("Division par zéro"));
    if (!(std::fabs(x) < 1))
        RaiseError(kInvalidCall, QStringLiteral("Argument ou appel de procédure incorrect"));
    return std::atan(x / std::sqrt(1 - x * x));
}

double ArcCos(double x)
{
    if (x == 1)
        return 0;
    if (x == -1)
        RaiseError(RunErrors::DivisionByZero, QStringLiteral("Division par zéro"));
    if (!(std::fabs(x) < 1))
        RaiseError(kInvalidCall, QStringLiteral("Argument ou appel de procédure incorrect"));
    return std::atan(-x / std::sqrt(1 - x * x)) + 2 * std::atan(1.0);
}

QString RemoveAccentsE(const QString& text)
{
    QString out = text;
    for (QChar accented : {QChar(0xE9), QChar(0xE8), QChar(0xEA), QChar(0xEB)})
        out.replace(accented, u'e');
    return out;
}

QString CleanNamePart(const QString& text)
{
    QString out;
    for (QChar c : RemoveAccentsE(text)) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' ||
            u == '_' || u == '.' || u == '-')
            out += c;
    }
    return out;
}
