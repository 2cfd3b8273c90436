// Val over any text, and every number text the program writes read back by it: Str, the list-file
// number item and the number-item normaliser must give texts that read to a finite number close to
// what was written, and a value that is not finite must never become a readable number.

#include "FuzzSupport.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

#include <cmath>

namespace {

QString Show(double v)
{
    return QString::number(v, 'g', 17);
}

// Relative closeness for texts of `digits` significant digits, with room for subnormals.
bool Close(double back, double v, int digits)
{
    return std::fabs(back - v) <= std::fabs(v) * std::pow(10.0, 1 - digits) + 1e-307;
}

void ReadText(const QString& text)
{
    double v = 0;
    bool overflow = false;
    try {
        v = Val(text);
        Require(std::isfinite(v), "Val gives a finite number or error 6", text);
    } catch (const RunError& e) {
        Require(e.number == RunErrors::Overflow, "Val raises only error 6", text);
        overflow = true;
    }
    const double safe = ValOrNaN(text);
    Require(overflow ? std::isnan(safe) : safe == v || (std::isnan(safe) && std::isnan(v)),
            "ValOrNaN is Val with NaN for an overflow", text);

    // The list-file number item: read, normalised, and the normalised text reads the same way again.
    try {
        const QString item = ReadNumberText(text);
        Require(item == ReadNumberText(item), "a normalised number item is stable", text + " -> " + item);
        Require(std::isfinite(Val(item)), "a normalised number item reads", item);
    } catch (const RunError& e) {
        Require(e.number == 13 || e.number == RunErrors::Overflow, "number items raise 13 or 6", text);
    }

    const QString filtered = FilterNumericText(text);
    Require(FilterNumericText(filtered) == filtered, "the typing filter is stable", text);
    Require(filtered.count(u'.') <= 1, "the typing filter keeps one point", filtered);

    const QString clean = CleanNamePart(text);
    for (QChar c : clean)
        Require(c.isLetterOrNumber() && c.unicode() < 128 || c == u' ' || c == u'_' || c == u'.' || c == u'-',
                "a cleaned name part holds only safe characters", clean);
}

void WriteNumber(double v)
{
    const QString s = Str(v);
    if (!std::isfinite(v)) {
        Require(s == QStringLiteral("?"), "Str of a non-finite value is ?", s);
    } else {
        double back = 0;
        try {
            back = Val(s);
        } catch (const RunError&) {
            Require(false, "Str reads back", Show(v) + " -> " + s);
        }
        Require(Close(back, v, 15), "Str reads back to its value", Show(v) + " -> " + s);
        Require(Str(back) == s, "Str of what Str wrote is the same text", Show(v) + " -> " + s);
    }

    const float f = float(v);
    const QString single = SignPlaceTextSingle(f);
    if (std::isfinite(f)) {
        try {
            Require(Close(Val(single), double(f), 7), "single Str reads back", single);
        } catch (const RunError&) {
            Require(false, "single Str reads back", single);
        }
    } else {
        Require(single == QStringLiteral("?"), "single Str of a non-finite value is ?", single);
    }

    // A list file never holds a number that is not finite; what it holds reads back.
    LineWriter out;
    out.Number(v).Number(-v).EndLine();
    ListReader in(ToAnsi(out.Contents()));
    const QString a = in.Next();
    const QString b = in.Next();
    Require(in.AtEnd(), "two number items make two items", out.Contents());
    if (!std::isfinite(v)) {
        Require(a.isEmpty() && b.isEmpty(), "a non-finite value is written as an empty item", out.Contents());
    } else {
        try {
            Require(Close(Val(a), v, 15) && Close(Val(b), -v, 15), "list numbers read back", out.Contents());
        } catch (const RunError&) {
            Require(false, "list numbers read back", out.Contents());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    WriteNumber(in.Double());
    const QByteArray rest = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadText(FromAnsi(rest));
    ReadText(QString::fromUtf8(rest));
    return 0;
}
