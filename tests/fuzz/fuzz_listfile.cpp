// The list-file reader over any bytes, driven by the fuzzer's choice of reads, and the writer's
// lines read back item for item.

#include "FuzzSupport.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

#include <cmath>
#include <vector>

namespace {

// Reads the bytes to their end with a mix of the four kinds of read, then checks that one more
// read raises an error. The plan byte holds four two-bit choices, used in turn and repeated every
// four steps.
void ReadAny(uint8_t plan, const QByteArray& bytes)
{
    ListReader in(bytes);
    // Leaves a small margin over one step per byte; a read that stayed in place would pass it
    // instead of looping for ever.
    const qsizetype bound = bytes.size() + 2;
    for (qsizetype step = 0;; ++step) {
        // Every read takes at least one character: the loop ends with the text.
        Require(step <= bound, "every read moves on", [&] { return FromAnsi(bytes); });
        if (in.AtEnd())
            break;
        // Takes the lowest two bits first: plan 0xE4 gives kinds 0, 1, 2, 3, then 0 again.
        const int kind = (plan >> (2 * (step % 4))) & 3;
        // The try stands inside the loop, so after an error the reading goes on with the next
        // item, and a read that raises must have moved on too.
        try {
            switch (kind) {
            case 0: {
                const QString item = in.Next();
                Require(!item.contains(u'\r') && !item.contains(u'\n'), "an item holds no line end", item);
                break;
            }
            case 1: {
                const double v = in.NextNumber();
                Require(std::isfinite(v), "a number item reads finite or raises",
                        [&] { return SignPlaceText(v); });
                break;
            }
            case 2: {
                const QString line = in.NextLine();
                Require(!line.contains(u'\r') && !line.contains(u'\n'), "a line holds no line end", line);
                break;
            }
            default: ReadNumberText(in); break;
            }
        } catch (const RunError& e) {
            // A number beyond the range, or an item that is not a number: the file is damaged there.
            Require(e.number == RunErrors::Overflow || (kind == 3 && e.number == 13),
                    "a reader raises only overflow or type mismatch before the end",
                    [&] { return FromAnsi(bytes); });
        }
    }
    try {
        in.Next();
        // Reached only if Next() returned without raising.
        Require(false, "reading past the end raises error 62");
    } catch (const RunError& e) {
        Require(e.number == RunErrors::InputPastEnd, "reading past the end raises error 62");
    }
}

// Texts and numbers written by the writer come back as they went, less what it must drop.
void RoundTrip(FuzzBytes& in)
{
    LineWriter out;
    // The three lists run in parallel: each item written adds one entry to each, with an empty
    // text or a 0 where the kind has no use for it.
    std::vector<QString> expected;
    std::vector<double> numbers;
    std::vector<bool> isNumber;
    while (!in.AtEnd() && expected.size() < 40) {
        const uint8_t kind = in.Byte();
        // Of the kind byte, 3 modulo 4 ends the line, other odd values write a number and even
        // ones a text: 7 ends a line, 5 is a number, 4 a text. A line end adds nothing to the
        // lists, so repeated ones must not read back as items.
        if (kind % 4 == 3) {
            out.EndLine();
            continue;
        }
        if (kind % 2 == 0) {
            const QString text = FromAnsi(in.Piece(60));
            out.Text(text);
            QString clean = text;
            clean.remove(u'"');
            // The pair is replaced before the single characters, so that it yields one space and
            // not two.
            clean.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            clean.replace(u'\r', u' ');
            clean.replace(u'\n', u' ');
            expected.push_back(FromAnsi(ToAnsi(clean)));
            numbers.push_back(0);
            isNumber.push_back(false);
        } else {
            const double v = in.Double();
            out.Number(v);
            expected.push_back(QString());
            numbers.push_back(v);
            isNumber.push_back(true);
        }
    }
    out.EndLine();
    ListReader back(ToAnsi(out.Contents()));
    for (size_t i = 0; i < expected.size(); ++i) {
        Require(!back.AtEnd(), "every written item is there", [&] { return out.Contents(); });
        const QString item = back.Next();
        if (isNumber[i]) {
            const double v = numbers[i];
            // Infinities and NaN have no figure to compare; they must come back as an empty item
            // that still keeps its place in the order.
            if (std::isfinite(v)) {
                try {
                    const double r = Val(item);
                    // The relative part allows for rounding in the text, about 1e-11 for 1000; the
                    // tiny fixed part keeps a margin when v is 0 or close to it.
                    Require(std::fabs(r - v) <= std::fabs(v) * 1e-14 + 1e-307, "a number reads back",
                            item + " / " + QString::number(v, 'g', 17));
                } catch (const RunError&) {
                    Require(false, "a written number reads", item);
                }
            } else {
                Require(item.isEmpty(), "a non-finite number is written as an empty item", item);
            }
        } else {
            Require(item == expected[i], "a text reads back", item + " / " + expected[i]);
        }
    }
    Require(back.AtEnd(), "nothing more than what was written", out.Contents());
    Require(!back.Damaged(), "a written file is not damaged", out.Contents());
}

} // namespace

// The first byte is the plan and also part of the bytes ReadAny goes through; RoundTrip starts
// from the second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    const uint8_t plan = in.Byte();
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadAny(plan, all);
    RoundTrip(in);
    return 0;
}
