#pragma once

// How numbers become text and how typed text becomes numbers, the same way in every tool.
// The exact output, leading blank included, is part of each contract.

#include <QString>
#include <initializer_list>


// Str: a number with a sign place (" 3", "-.25", " 2.5"); at most 15 significant digits. Below
// 0.0001 and from 1E+15 up the exponent form (" 1E-05") is used; LeadingNumber reads every such text
// back to a finite number (the largest double included). A value that is not a finite number
// gives "?", which reads 0: such a value must never be written where it will be read back.
QString SignPlaceText(double value);
// Str of a single-precision value: at most 7 significant digits.
QString SignPlaceTextSingle(float value);
inline QString Str(double value) { return SignPlaceText(value); }

// Val: the number at the start of a text; blanks, tabs and line feeds anywhere are ignored; an
// exponent "E"/"D" is read; "1,5" reads 1; no number reads 0. A value beyond the double range
// ("1E400", 310 digits) raises run-time error 6: a window reads its boxes through a helper that
// turns it into NaN, and a reader of stored data counts the line as damaged.
double LeadingNumber(const QString& text);
inline double Val(const QString& text) { return LeadingNumber(text); }
// Val for a typed or stored figure that must not stop a window: a number beyond the double range
// reads as NaN, which computations carry through to a "?" or a refusal.
double ValOrNaN(const QString& text);
// A number a keeper typed into a box: ValOrNaN with "," read as the decimal point, as a French
// keeper writes it ("0,5" reads 0.5, "1 230" still 1230). Every window reads its boxes through it;
// readers of stored data keep Val, whose reading the files were written for.
double TypedNumber(const QString& text);

// Int: the largest whole number not above x.
double Int(double x);
// Conversion to an integer for display or storage: halves to the even neighbour (error 6 when out of range).
long long CLng(double x);
// Formatter rounding: halves upward, floor(x + 0.5).
double RoundHalfUp(double x);

// Format(value, pattern) for the patterns the tools use: "0", "0.0", "0.00", "#0.0", "#,##0",
// "0.000", "00", "0%"... Digits "0" are forced, "#" optional, "," groups thousands with a blank
// (as a French display does), "." the decimal point, "%" multiplies by 100, ";" separates the
// positive, negative and zero sections. Rounds halves away from zero on the 15-digit decimal form
// (1.005 gives "1.01"); a value that rounds to zero shows no minus sign.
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
// Str less its sign place, blanks in front up to `width` characters (never cut).
QString RightAlignText(double value, int width);
// The formatters below and FormatNumber show "?" for a value that is not a finite number.
// Three significant digits, halves upward; "0.5" for a value below 1, " 1 230" from 1000 up.
QString Format3Sig(double value);
// The decimals a reference's size calls for (2 for references below 10, 1 below 100, ...).
QString FormatLike(double value, double reference);
// FormatLike with "." as the thousands mark; a reference of 0 raises error 5.
QString FormatLikeDotted(double value, double reference);

// Keeps digits, "-" and one decimal point ("," reads "."); FilterNumericInput applies it to a box.
QString FilterNumericText(const QString& text);

// One list-line item read as a number and written back without its sign place ("2.5", "-.75").
// An item that is not a number raises run-time error 13; an empty item reads 0.
QString ReadNumberText(const QString& item);

// Log10(10) is exactly 1, other values ln(x)/ln(10) (Log10(1000) is just below 3, on purpose: the
// formatters depend on it). x <= 0 raises error 5.
double Log10(double x);
// |x| < 1 only: ±1 raises error 11, beyond raises error 5 (ArcCos(1) is 0).
double ArcSin(double x);
double ArcCos(double x);
// é, è, ê and ë become "e"; nothing else changes.
QString RemoveAccentsE(const QString& text);
// RemoveAccentsE then anything outside [A-Za-z0-9 _.-] dropped: safe in a file or server name.
QString CleanNamePart(const QString& text);
