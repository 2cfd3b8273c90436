// The LED combination file ("LED Power.par" and the user's saved combinations), read as the window
// reads it: any bytes read or raise a run-time error the window turns into "Fichier invalide", and a
// combination written by the writer reads back value for value.

#include "FuzzSupport.h"

#include "lighting/led/ledcombination.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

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

QString NumberText(FuzzBytes& in)
{
    try {
        return ReadNumberText(FromAnsi(in.Piece(12)));
    } catch (const RunError&) {
        return QString(); // the window's boxes hold numbers only
    }
}

void RoundTrip(FuzzBytes& in)
{
    Led::Combination c;
    c.length = NumberText(in);
    c.width = NumberText(in);
    for (int i = 1; i <= 9; ++i) {
        c.rows[size_t(i)].position = int(int16_t(in.Byte() << 8 | in.Byte()));
        c.rows[size_t(i)].count = NumberText(in);
        c.rows[size_t(i)].current = NumberText(in);
    }
    const QByteArray bytes = Led::WriteCombinationBytes(c);
    auto same = [](const QString& back, const QString& written) {
        return back == (written.isEmpty() ? QStringLiteral("0") : written);
    };
    try {
        Led::CombinationReader back(bytes);
        Require(same(back.NextNumberText(), c.length) && same(back.NextNumberText(), c.width),
                "the tank reads back", [&] { return FromAnsi(bytes); });
        for (int i = 1; i <= 9; ++i) {
            const Led::CombinationRow& r = c.rows[size_t(i)];
            Require(back.NextPosition() == r.position, "a position reads back",
                    [&] { return FromAnsi(bytes); });
            Require(same(back.NextNumberText(), r.count) && same(back.NextNumberText(), r.current),
                    "a row reads back", [&] { return FromAnsi(bytes); });
        }
    } catch (const RunError&) {
        Require(false, "a written combination reads whole", FromAnsi(bytes));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAny(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzBytes in(data, size);
    RoundTrip(in);
    return 0;
}
