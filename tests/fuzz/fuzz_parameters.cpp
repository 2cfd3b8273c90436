// The keyed parameter-file reading every tool window goes through. The keys below stand for the
// tools' own: each takes its values the way the windows do (numbers, texts, whole lines), and an
// unknown key takes none. Whatever the file holds, the reading ends, raises nothing, and keeps the
// values read before the damage.

#include "FuzzSupport.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

#include <cmath>
#include <map>

namespace {

void ReadKey(const QString& key, ListReader& in, std::map<QString, QString>& kept)
{
    if (key == u"KH" || key == u"Vol" || key == u"Temp") {
        const double v = ValOrNaN(in.Next()); // a window reads a figure without stopping
        kept[key] = std::isfinite(v) ? Str(v) : QStringLiteral("?");
    } else if (key == u"Flux") {
        kept[key] = Str(in.NextNumber()) + Str(in.NextNumber()); // two numbers, error 6 beyond the range
    } else if (key == u"Nom" || key == u"Note") {
        kept[key] = in.Next();
    } else if (key == u"Montage") {
        kept[key] = ReadNumberText(in); // a number item kept as text, error 13 when it is none
    } else if (key == u"Ligne") {
        kept[key] = in.NextLine();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ListReader in(bytes);
    std::map<QString, QString> kept;
    int keys = 0;
    QString problem;
    const bool whole = ReadKeyedList(
        in,
        [&](const QString& key, ListReader& values) {
            ++keys;
            Require(keys <= int(size) + 1, "every key moves the reading on", [&] { return FromAnsi(bytes); });
            ReadKey(key, values, kept);
        },
        &problem);
    Require(whole == problem.isEmpty(), "a damaged file says what went wrong", problem);
    Require(!whole || !in.Damaged(), "a quote left open counts as damage", [&] { return FromAnsi(bytes); });

    // A file written by the writer reads back whole, to the same values.
    LineWriter out;
    for (const auto& [key, value] : kept)
        if (key == u"Nom" || key == u"Note")
            out.Text(key).Text(value).EndLine();
    ListReader back(ToAnsi(out.Contents()));
    std::map<QString, QString> again;
    Require(ReadKeyedList(back, [&](const QString& key, ListReader& values) { ReadKey(key, values, again); }),
            "a written parameter file reads whole", out.Contents());
    for (const auto& [key, value] : again) {
        QString expected = kept[key];
        expected.remove(u'"');
        expected = FromAnsi(ToAnsi(expected));
        Require(value == expected, "a written text reads back", value + " / " + expected);
    }
    return 0;
}
