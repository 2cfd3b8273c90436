#include "layoutfile.h"

#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Distribution {

namespace {

QString NoLineEnds(QString text)
{
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

void Pair(LineWriter& w, const char* key, const std::array<QString, 3>& values)
{
    w.Text(QString::fromLatin1(key)).Text(values[1]).Text(values[2]).Raw(QStringLiteral("0")).EndLine();
}

// A source extent beyond the range of numbers is no extent the window could work with; it is written
// and read as 0, which a ramp of point sources then takes from the span of its sources.
QString ReadableExtent(const QString& item)
{
    return std::isfinite(ValOrNaN(item)) ? item : QStringLiteral("0");
}

void Single(LineWriter& w, const char* key, const QString& value)
{
    w.Text(QString::fromLatin1(key)).Text(value).Raw(QStringLiteral("0")).Raw(QStringLiteral("0")).EndLine();
}

// A whole number of the file: a number item, to the nearest (halves to even), within the field.
long long WholeItem(const QString& item, long long limit)
{
    const double v = Val(ReadNumberText(item));
    // The field holds -limit - 1 as well (-32768 for 16 bits), as the writer may have written it.
    if (!std::isfinite(v) || v > static_cast<double>(limit) + 0.5 || v < -static_cast<double>(limit) - 1.5)
        RaiseError(RunErrors::Overflow, QStringLiteral("Overflow"));
    const long long r = CLng(v);
    if (r > limit || r < -limit - 1)
        RaiseError(RunErrors::Overflow, QStringLiteral("Overflow"));
    return r;
}

int SourceCount(const QString& kn)
{
    // The window holds at most 100 sources along a direction. The count is its box's text as typed,
    // so it is read as the box reads it ("2,6" counts 3 there and here).
    const double n = TypedNumber(kn);
    if (std::isnan(n))
        RaiseError(RunErrors::Overflow, QStringLiteral("Overflow"));
    return std::clamp(static_cast<int>(NearestShort(n)), 0, 100);
}

void NoteCorrection(LightLayoutRead& r, const QString& what)
{
    if (!r.extentCorrections.isEmpty())
        r.extentCorrections += QStringLiteral(", ");
    r.extentCorrections += what;
}

// Ramp spacing and the automatic layout space ramps by their extent: a model of point sources that
// states 0 while its sources stand a metre apart would lay its ramps over one another. The span of
// the lit sources (of all of them when none is lit) is the extent such a ramp really has.
void TakeExtentFromSources(LightLayoutRead& r)
{
    if (r.sources.empty())
        return;
    int split = 0;
    std::pair<QString, QStringList>* kw = nullptr;
    for (auto& entry : r.keys) {
        if (entry.first == u"Split")
            split = static_cast<int>(Val(entry.second.value(0)));
        else if (entry.first == u"KW")
            kw = &entry;
    }
    if (split != 0 || kw == nullptr)
        return;
    bool anyLit = false;
    for (const SourceRecord& s : r.sources)
        anyLit = anyLit || s.Colour >= 1;
    int xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool first = true;
    for (const SourceRecord& s : r.sources) {
        if (anyLit && s.Colour < 1)
            continue;
        xmin = first ? s.X : std::min(xmin, s.X);
        xmax = first ? s.X : std::max(xmax, s.X);
        ymin = first ? s.Y : std::min(ymin, s.Y);
        ymax = first ? s.Y : std::max(ymax, s.Y);
        first = false;
    }
    const double span[2] = {(static_cast<double>(xmax) - xmin) / 10, (static_cast<double>(ymax) - ymin) / 10};
    for (int d = 0; d < 2; ++d) {
        // The extent is its box's text as typed: "0,5" is half a centimetre, not a missing extent.
        if (TypedNumber(kw->second[d]) != 0 || span[d] <= 0)
            continue;
        const QString was = kw->second[d];
        kw->second[d] = Str(span[d]).trimmed();
        NoteCorrection(
            r, QStringLiteral("étendue %1 « %2 » remplacée par %3 cm").arg(d + 1).arg(was, kw->second[d]));
    }
}

} // namespace

QString LightLayoutText(const LightLayout& l)
{
    LineWriter w;
    w.PrintLine(QStringLiteral("Ident : ") + NoLineEnds(l.ident));
    Single(w, "KHb", l.KH);
    Single(w, "KE", l.KE);
    Single(w, "KV", l.KV);
    Single(w, "KS", l.KS);
    Single(w, "KI", l.KI);
    Single(w, "KHs", l.KY);
    w.Text(QStringLiteral("KA")).Text(l.KA[0]).Text(l.KA[1]).Text(l.KA[2]).EndLine();
    Single(w, "Split", Str(l.split));
    Pair(w, "KN", l.KN);
    Pair(w, "KL", l.KL);
    Pair(w, "KDs", l.KDs);
    Pair(w, "KW", {QString(), ReadableExtent(l.KW[1]), ReadableExtent(l.KW[2])});
    Pair(w, "KR", l.KR);
    Pair(w, "KDr", l.KDr);
    Pair(w, "KBelt", l.KBelt);
    w.Text(QStringLiteral("Strut")).Text(l.StrutN).Text(l.StrutD).Text(l.StrutW).EndLine();
    w.Text(QStringLiteral("KSurv")).Text(l.KSurv[1]).Text(l.KSurv[2]).Raw(Str(l.survPos).trimmed()).EndLine();
    w.Text(QStringLiteral("TankIndex")).Text(Str(l.tankIndex)).EndLine();
    w.Text(QStringLiteral("Sources"))
        .Raw(QStringLiteral("0"))
        .Raw(QStringLiteral("0"))
        .Raw(QStringLiteral("0"))
        .EndLine();
    for (const SourceRecord& s : l.sources)
        w.PrintInt(s.X).PrintInt(s.Y).PrintInt(s.Colour).PrintInt(s.Angle).PrintLine();
    return w.Contents();
}

LightLayoutRead ReadLightLayout(const QByteArray& bytes, int n1, int n2)
{
    LightLayoutRead r;
    // A layout the keeper opened and saved in an editor may carry its mark in front of "Ident : ".
    const QString text = FromAnsi(WithoutByteOrderMark(bytes));
    if (text.isEmpty())
        return r;
    r.empty = false;
    // The whole first line is the identity: a comma typed in it must not cut the reading.
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
    const QString first = text.left(end);
    if (first.size() > 7) {
        r.ident = first.mid(8);
        r.hasIdent = true;
    }
    qsizetype next = end;
    if (next < text.size() && text.at(next) == u'\r')
        ++next;
    if (next < text.size() && text.at(next) == u'\n')
        ++next;

    ListReader reader(ToAnsi(text.mid(next)));
    QString rest; // the source block's text
    bool counted = false, block = false;
    try {
        while (!reader.AtEnd()) {
            const QString key = reader.Next();
            auto take = [&](int keep, int drop) {
                QStringList items;
                for (int k = 0; k < keep; ++k)
                    items << reader.Next();
                for (int k = 0; k < drop; ++k)
                    reader.Next();
                return items;
            };
            auto keep = [&](const QStringList& items) { r.keys.emplace_back(key, items); };
            if (key == u"KHb" || key == u"KE" || key == u"KV" || key == u"KS" || key == u"KI" ||
                key == u"KHs") {
                keep(take(1, 2));
            } else if (key == u"KA" || key == u"Strut") {
                keep(take(3, 0));
            } else if (key == u"Split") {
                QStringList items = take(1, 2);
                items[0] = Str(static_cast<double>(WholeItem(items[0], 32767)));
                keep(items);
            } else if (key == u"KN") {
                const QStringList items = take(2, 1);
                keep(items);
                n1 = SourceCount(items[0]);
                n2 = SourceCount(items[1]);
                counted = true;
            } else if (key == u"KW") {
                QStringList items = take(2, 1);
                for (int d = 0; d < 2; ++d) {
                    const QString kept = ReadableExtent(items[d]);
                    if (kept != items[d]) {
                        NoteCorrection(r, QStringLiteral("étendue %1 « %2 » hors limites remplacée par 0")
                                              .arg(d + 1)
                                              .arg(items[d].left(40)));
                        items[d] = kept;
                    }
                }
                keep(items);
            } else if (key == u"KL" || key == u"KDs" || key == u"KR" || key == u"KDr" || key == u"KBelt") {
                keep(take(2, 1));
            } else if (key == u"Decor" || key == u"Surv" || key == u"Ceint") {
                for (int k = 0; k < 3; ++k)
                    reader.Next();
            } else if (key == u"KSurv") {
                QStringList items = take(3, 0);
                items[2] = Str(static_cast<double>(WholeItem(items[2], 32767))).trimmed();
                keep(items);
            } else if (key == u"TankIndex") {
                QStringList items = take(1, 0);
                items[0] = Str(static_cast<double>(WholeItem(items[0], 32767)));
                keep(items);
            } else if (key == u"Sources") {
                for (int k = 0; k < 3; ++k)
                    reader.Next();
                r.gridReset = true;
                block = true;
                if (!reader.AtEnd())
                    rest = reader.NextLine();
                while (!reader.AtEnd())
                    rest += u'\n' + reader.NextLine();
                break;
            } else {
                // An unknown key ends the reading; what was read so far holds.
                r.gridReset = true;
                return r;
            }
        }
        const int count = std::max(0, n1) * std::max(0, n2);
        static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
        const QStringList numbers = rest.split(separators, Qt::SkipEmptyParts);
        const qsizetype usable = std::min<qsizetype>(numbers.size() / 4, count);
        for (qsizetype k = 0; k < usable; ++k) {
            SourceRecord s;
            s.X = static_cast<int>(WholeItem(numbers[4 * k], 2147483647LL));
            s.Y = static_cast<int>(WholeItem(numbers[4 * k + 1], 2147483647LL));
            s.Colour = static_cast<short>(WholeItem(numbers[4 * k + 2], 32767));
            s.Angle = static_cast<short>(WholeItem(numbers[4 * k + 3], 32767));
            // Colours index the window's four-colour table; an angle of 180° or more has no spot.
            if (s.Colour < 0 || s.Colour > 3 || s.Angle < 0 || s.Angle >= 180)
                RaiseError(13, QStringLiteral("Type mismatch"));
            s.SavedColour = s.Colour;
            s.SavedAngle = s.Angle;
            r.sources.push_back(s);
        }
        r.ignoredNumbers = static_cast<int>(numbers.size() - 4 * usable);
        r.whole = first.startsWith(QStringLiteral("Ident : ")) && counted && block && usable == count &&
                  r.ignoredNumbers == 0;
        TakeExtentFromSources(r);
    } catch (const RunError& e) {
        r.damaged = true;
        r.damage = e.description;
        r.gridReset = true;
        r.sources.clear();
    }
    return r;
}

} // namespace Distribution
