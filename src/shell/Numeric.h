#pragma once

// How numbers become text and how typed text becomes numbers, the same way in every tool.
// The exact output, leading blank included, is part of each contract.

#include <QString>
#include <initializer_list>

class QLineEdit;
class QTextStream;

// Str: a number with a sign place (" 3", "-.25", " 2.5"); at most 15 significant digits.
QString SignPlaceText(double value);
// Str of a single-precision value: at most 7 significant digits.
QString SignPlaceTextSingle(float value);
inline QString Str(double value) { return SignPlaceText(value); }

// Val: the number at the start of a text; blanks anywhere are ignored; "1,5" reads 1.
double LeadingNumber(const QString& text);
inline double Val(const QString& text) { return LeadingNumber(text); }

// Int: the largest whole number not above x.
double Int(double x);
// Conversion to an integer for display or storage: halves to the even neighbour.
long long CLng(double x);
// Formatter rounding: halves upward, floor(x + 0.5).
double RoundHalfUp(double x);

// Format(value, pattern) for the patterns the tools use: "0", "0.0", "0.00", "#0.0", "#,##0",
// "0.000", "00", "0%"... Digits "0" are forced, "#" optional, "," groups thousands with a blank
// (as a French display does), "." the decimal point, "%" multiplies by 100. Rounds halves upward.
QString FormatNumber(double value, const QString& pattern);

template <typename T> T Max(std::initializer_list<T> values)
{
    T held = *values.begin();
    for (const T& v : values)
        if (v > held)
            held = v;
    return held;
}
template <typename T> T Min(std::initializer_list<T> values)
{
    T held = *values.begin();
    for (const T& v : values)
        if (v < held)
            held = v;
    return held;
}
inline double Max(double a, double b) { return b > a ? b : a; }
inline double Min(double a, double b) { return b < a ? b : a; }

// Drops the leading blanks of `text` (in place); true when what is left is non-empty and made only
// of digits, "." and "-".
bool IsNumericText(QString& text);
QString RightAlignText(double value, int width);
QString Format3Sig(double value);
QString FormatLike(double value, double reference);
QString FormatLikeDotted(double value, double reference);

// Keeps digits, "-" and one decimal point ("," reads "."), rewrites the box under the caller's busy
// flag and keeps the caret. Returns the kept text.
QString FilterNumericInput(bool& busy, QLineEdit* box);
// The filtering alone, on a text.
QString FilterNumericText(const QString& text);

// One list-line item read as a number and written back without its sign place ("2.5", "-.75").
QString ReadNumberText(const QString& item);

double Log10(double x);
double ArcSin(double x);
double ArcCos(double x);
QString RemoveAccentsE(const QString& text);
// RemoveAccentsE then anything outside [A-Za-z0-9 _.-] dropped: safe in a file or server name.
QString CleanNamePart(const QString& text);
