// The LED combination file ("LED Power.par" and the user's saved combinations), read as the window
// reads it: any bytes read or raise a run-time error the window turns into "Fichier invalide", and a
// combination written by the writer from any box texts reads back as the window read the boxes.

#include "FuzzSupport.h"

#include "lighting/led/ledcombination.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

#include <cmath>

namespace {

void ReadAny(const QByteArray& bytes)
{
    try {
        Led::CombinationReader in(bytes);
        in.NextNumberText();
        in.NextNumberText();
        for (int i = 1; i <= 9; ++i) {
            const int position = in.NextPosition();
            Require(position >= -32768 && position <= 32767, "a position is a 16-bit number");
            for (const QString& t : {in.NextNumberText(), in.NextNumberText()}) {
                QString probe = t;
                Require(t.isEmpty() || IsNumericText(probe) || t.contains(u'E'), "a value is a number text",
                        t);
            }
        }
    } catch (const RunError& e) {
        Require(e.number == 13 || e.number == RunErrors::InputPastEnd || e.number == RunErrors::Overflow,
                "a damaged file raises a run-time error the window handles", FromAnsi(bytes));
    }
}

// A box's text as the keeper may leave it: a number, or not yet one ("." or "-"). Every box of the
// window is cleaned as it is typed in, so it never holds a text the cleaning takes out (a leading
// no-break space, a tab or a form feed the window would read as 0 while the file's reader trims it).
QString BoxText(FuzzBytes& in)
{
    return FilterNumericText(FromAnsi(in.Piece(12)));
}

// The value the reader gives back for a box: the number the window reads from it, in the reader's
// form; a box that holds no number reads as an empty one, 0.
QString WindowReading(const QString& box)
{
    const double v = TypedNumber(box);
    try {
        return ReadNumberText(Str(std::isfinite(v) ? v : 0));
    } catch (const RunError&) {
        return QStringLiteral("0");
    }
}

void RoundTrip(FuzzBytes& in)
{
    Led::Combination c;
    c.length = BoxText(in);
    c.width = BoxText(in);
    for (int i = 1; i <= 9; ++i) {
        c.rows[size_t(i)].position = int(int16_t(in.Byte() << 8 | in.Byte()));
        c.rows[size_t(i)].count = BoxText(in);
        c.rows[size_t(i)].current = BoxText(in);
    }
    const QByteArray bytes = Led::WriteCombinationBytes(c);
    auto same = [](const QString& back, const QString& box) { return back == WindowReading(box); };
    try {
        Led::CombinationReader back(bytes);
        Require(same(back.NextNumberText(), c.length) && same(back.NextNumberText(), c.width),
                "the tank reads back as the window read it", [&] { return FromAnsi(bytes); });
        for (int i = 1; i <= 9; ++i) {
            const Led::CombinationRow& r = c.rows[size_t(i)];
            Require(back.NextPosition() == r.position, "a position reads back",
                    [&] { return FromAnsi(bytes); });
            Require(same(back.NextNumberText(), r.count) && same(back.NextNumberText(), r.current),
                    "a row reads back as the window read it", [&] { return FromAnsi(bytes); });
        }
    } catch (const RunError&) {
        Require(false, "a written combination reads whole", FromAnsi(bytes));
    }
    // Saved again by an editor, with its mark in front, it reads the same.
    const Led::CombinationRead read = Led::ReadCombinationBytes(bytes, 32767);
    const Led::CombinationRead marked = Led::ReadCombinationBytes("\xEF\xBB\xBF" + bytes, 32767);
    bool listed = true; // every position one the list can show
    for (int i = 1; i <= 9; ++i)
        listed = listed && c.rows[size_t(i)].position >= -1;
    Require(read.whole == listed && marked.whole == listed && marked.items == read.items &&
                marked.values.length == read.values.length &&
                marked.values.rows[9].current == read.values.rows[9].current,
            "a written combination reads whole, its mark in front or not", [&] { return FromAnsi(bytes); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAny(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzBytes in(data, size);
    RoundTrip(in);
    return 0;
}
