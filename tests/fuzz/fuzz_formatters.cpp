// The number formatters: any value (NaN, infinities and subnormals included), any reference, any
// pattern. A value that is not finite shows "?"; a finite one never shows "nan", "inf" or a figure
// that reads back to another number than the one shown.

#include "FuzzSupport.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

#include <cmath>

namespace {

QString Show(double v)
{
    return QString::number(v, 'g', 17);
}

bool LooksLikeGarbage(const QString& text)
{
    const QString lower = text.toLower();
    return lower.contains(QStringLiteral("nan")) || lower.contains(QStringLiteral("inf"));
}

// The value a display text stands for (its thousands blanks are ignored by Val).
double ReadBack(const QString& text, const char* what, const QString& detail)
{
    try {
        const double back = Val(text);
        Require(std::isfinite(back), what, detail + " -> " + text);
        return back;
    } catch (const RunError&) {
        Require(false, what, detail + " -> " + text);
    }
    return 0;
}

void ThreeDigits(double v)
{
    const QString s = Format3Sig(v);
    if (!std::isfinite(v)) {
        Require(s == QStringLiteral("?"), "Format3Sig of a non-finite value is ?", s);
        return;
    }
    const double back = ReadBack(s, "Format3Sig reads back", Show(v));
    // Three significant digits, halves upward.
    Require(std::fabs(back - v) <= std::fabs(v) * 0.0051 + 1e-307, "Format3Sig keeps three digits",
            Show(v) + " -> " + s);
}

void Like(double v, double reference)
{
    const QString s = FormatLike(v, reference);
    if (!std::isfinite(v) || !std::isfinite(reference)) {
        Require(s == QStringLiteral("?"), "FormatLike of a non-finite value is ?", s);
        return;
    }
    Require(!LooksLikeGarbage(s), "FormatLike shows a number", s);
    const double back = ReadBack(s, "FormatLike reads back", Show(v) + " like " + Show(reference));
    // The decimals follow the reference: at most two, fewer (down to rounding to tens, hundreds...)
    // for a larger one.
    const int d = reference == 0 ? 2 : int(std::min(2.0, 2.0 - std::floor(Log10(std::fabs(reference)))));
    const double step = std::pow(10.0, double(-d));
    Require(std::fabs(back - v) <= step * 0.5000001 + std::fabs(v) * 1e-14 + 1e-307,
            "FormatLike rounds to the reference's decimals",
            Show(v) + " like " + Show(reference) + " -> " + s);

    // The dotted form is the same text with "." marking the thousands; a reference of 0 is error 5
    // (except for a value of 0, which shows "0" before the reference is looked at).
    try {
        const QString dotted = FormatLikeDotted(v, reference);
        Require(reference != 0 || v == 0, "FormatLikeDotted refuses a reference of 0", dotted);
        QString expected = s;
        for (qsizetype i = 1; i < expected.size(); ++i)
            if (expected[i] == u' ')
                expected[i] = u'.';
        Require(dotted == expected, "FormatLikeDotted marks thousands with a point", s + " / " + dotted);
    } catch (const RunError& e) {
        Require(reference == 0 && e.number == 5, "FormatLikeDotted raises only for a reference of 0",
                Show(reference));
    }
}

void Pattern(double v, const QString& pattern)
{
    const QString s = FormatNumber(v, pattern);
    if (!std::isfinite(v)) {
        Require(s == QStringLiteral("?"), "FormatNumber of a non-finite value is ?", pattern + " -> " + s);
        return;
    }
    // Letters of a pattern are its own text ("nn#A" may well show "nAn"): only a pattern without any
    // must show no "nan" nor "inf".
    bool letters = false;
    for (QChar c : pattern)
        letters = letters || c.isLetter();
    Require(letters || !LooksLikeGarbage(s), "FormatNumber shows a number", pattern + " -> " + s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    const double v = in.Double();
    const double reference = in.Double();
    ThreeDigits(v);
    ThreeDigits(reference);
    Like(v, reference);
    // The patterns the tools use are short; a long one only costs time.
    const QString pattern = FromAnsi(in.Piece(40));
    Pattern(v, pattern);
    Pattern(reference, pattern);
    // The usual patterns on the value, every time.
    for (const char* usual : {"0", "0.0", "0.00", "#0.0", "#,##0", "0.000", "00", "0%", "0.00;0.00;0"}) {
        const QString s = FormatNumber(v, QString::fromLatin1(usual));
        if (std::isfinite(v) && std::isfinite(v * 100))
            ReadBack(s, "a usual pattern reads back", Show(v) + " " + usual);
    }
    return 0;
}
