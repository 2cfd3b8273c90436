// The light-distribution layout file (the window's own parameters, saved layouts and downloaded
// models): any bytes give a result without throwing, and a layout written by the writer reads back
// to the same inputs and sources.

#include "FuzzSupport.h"

#include "lighting/distribution/layoutfile.h"
#include "shell/core/TextCodec.h"

namespace {

// Gives the text a layout field should read back as. Quotes vanish and each line end becomes one
// space, so a"b, CR LF, c is expected as ab c.
QString Clean(const QString& text)
{
    QString t = text;
    t.remove(u'"');
    // The pair goes first: replaced singly, its CR and LF would leave two spaces.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');
    return FromAnsi(ToAnsi(t));
}

// Builds a layout from the fuzzer's bytes, writes it with LightLayoutText, reads it back and
// compares the identity, the sources and four of the keys.
void RoundTrip(FuzzBytes& in)
{
    using namespace Distribution;
    LightLayout l;
    l.ident = FromAnsi(in.Piece(30));
    for (QString* t : {&l.KH, &l.KE, &l.KV, &l.KS, &l.KI, &l.KY, &l.StrutN, &l.StrutD, &l.StrutW})
        *t = FromAnsi(in.Piece(12));
    for (auto* a : {&l.KA, &l.KL, &l.KDs, &l.KW, &l.KR, &l.KDr, &l.KBelt, &l.KSurv})
        for (QString& t : *a)
            t = FromAnsi(in.Piece(12));
    // The cast makes the top bit a sign, so split runs from -32768 to 32767.
    l.split = int(int16_t(in.Byte() << 8 | in.Byte()));
    l.survPos = int(int8_t(in.Byte()));
    l.tankIndex = int(in.Byte());
    const int count = in.Byte() % 12;
    // The last item of KN is the number of sources that follow, 0 to 11.
    l.KN = {QString(), QStringLiteral("1"), QString::number(count)};
    for (int k = 0; k < count; ++k) {
        SourceRecord s;
        // Each byte is widened to unsigned before the shift, so a high first byte never shifts
        // into the sign of an int.
        s.X = int(int32_t(uint32_t(in.Byte()) << 24 | uint32_t(in.Byte()) << 16 | uint32_t(in.Byte()) << 8 |
                          in.Byte()));
        s.Y = int(int16_t(in.Byte() << 8 | in.Byte()));
        // Colour stays in 0 to 3 and Angle in 0 to 179, the same ranges the entry point demands of
        // every source read.
        s.Colour = short(in.Byte() % 4);
        s.Angle = short(in.Byte() % 180);
        s.SavedColour = s.Colour;
        s.SavedAngle = s.Angle;
        l.sources.push_back(s);
    }
    const QString text = LightLayoutText(l);
    const LightLayoutRead r = ReadLightLayout(ToAnsi(text), 0, 0);
    Require(!r.damaged && r.whole, "a written layout reads whole", text + "\n" + r.damage);
    // The identity follows another rule than Clean: CR and LF are dropped with no space put in,
    // and quotes are kept. A, CR LF, B is expected as AB.
    Require(r.hasIdent && r.ident == FromAnsi(ToAnsi(QString(l.ident).remove(u'\r').remove(u'\n'))),
            "the identity reads back", text);
    // Must come before the loop below, which indexes r.sources up to count.
    Require(int(r.sources.size()) == count, "every source reads back", text);
    for (int k = 0; k < count; ++k)
        Require(r.sources[size_t(k)].X == l.sources[size_t(k)].X &&
                    r.sources[size_t(k)].Y == l.sources[size_t(k)].Y &&
                    r.sources[size_t(k)].Colour == l.sources[size_t(k)].Colour &&
                    r.sources[size_t(k)].Angle == l.sources[size_t(k)].Angle,
                "a source reads back", text);
    // Only keys found in the reading are compared, and those not named here are passed over. KL is
    // expected to hold items 1 and 2 alone, without item 0.
    for (const auto& [key, items] : r.keys) {
        if (key == u"KHb")
            Require(items.value(0) == Clean(l.KH), "KHb reads back", text);
        else if (key == u"KA")
            Require(items == QStringList{Clean(l.KA[0]), Clean(l.KA[1]), Clean(l.KA[2])}, "KA reads back",
                    text);
        else if (key == u"KL")
            Require(items == QStringList{Clean(l.KL[1]), Clean(l.KL[2])}, "KL reads back", text);
        else if (key == u"Strut")
            Require(items == QStringList{Clean(l.StrutN), Clean(l.StrutD), Clean(l.StrutW)},
                    "Strut reads back", text);
    }
}

} // namespace

// Uses the input twice: whole, as a layout file, and then, after the two bytes taken for n1 and n2
// (0 to 100 each), as the fields of a layout to write.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    const int n1 = in.Byte() % 101, n2 = in.Byte() % 101;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Distribution::LightLayoutRead r = Distribution::ReadLightLayout(bytes, n1, n2);
    Require(r.damaged == !r.damage.isEmpty(), "damage says what it was");
    // Holds one way only: a reading may be undamaged and still not whole, for instance when
    // numbers were ignored.
    Require(!r.whole || (!r.damaged && r.gridReset && r.ignoredNumbers == 0), "a whole layout has nothing wrong");
    Require(r.sources.size() <= 100 * 100, "the sources are bounded by the grid");
    for (const Distribution::SourceRecord& s : r.sources)
        Require(s.Colour >= 0 && s.Colour <= 3 && s.Angle >= 0 && s.Angle < 180,
                "a source read is one the window draws");
    RoundTrip(in);
    return 0;
}
