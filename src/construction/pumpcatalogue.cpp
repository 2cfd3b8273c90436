#include "pumpcatalogue.h"

#include "shell/core/Catalogue.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <cmath>
#include <optional>

namespace Pumps {

namespace {

// The number at the start of a field; nothing when it lies beyond the double range.
std::optional<double> FieldNumber(const QString& text)
{
    try {
        return Val(text);
    } catch (const RunError&) {
        return std::nullopt;
    }
}

std::optional<int16_t> WholeField(const QString& text)
{
    const auto v = FieldNumber(text);
    if (!v || !(std::fabs(*v) < 32768.5))
        return std::nullopt;
    const long long n = CLng(*v);
    if (n < -32768 || n > 32767)
        return std::nullopt;
    return int16_t(n);
}

std::optional<float> SingleField(const QString& text)
{
    const auto v = FieldNumber(text);
    if (!v)
        return std::nullopt;
    const float f = float(*v);
    if (!std::isfinite(f))
        return std::nullopt;
    return f;
}

// Heads beyond this are no pump's; it also bounds every loop that walks a curve cm by cm.
constexpr float kHighestHead = 32767;

} // namespace

double PumpCurve(const PumpEntry& p, double k)
{
    return double(p.CoefA) * k * k + double(p.CoefB) * k + double(p.ZeroHeadFlow);
}

bool ParsePumpLine(const QString& line, PumpEntry& pump, QString* reason)
{
    auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (reason)
        reason->clear();
    if (!line.contains(u';'))
        return false;
    QStringList fields;
    int from = 0;
    for (int k = 0; k < 6; ++k) {
        const int at = int(line.indexOf(u';', from));
        if (at < 0)
            return fail(QStringLiteral("ligne incomplète (%1 champs sur 7)").arg(k + 1));
        fields << line.mid(from, at - from);
        from = at + 1;
    }
    fields << line.mid(from); // the power runs to the end of the line

    PumpEntry p;
    p.Brand = fields[0];
    p.Model = fields[1];
    if (p.Model.contains(QChar(0xD8))) {
        p.Obsolete = true;
        p.Model.remove(QChar(0xD8));
    }
    const auto zeroHeadFlow = WholeField(fields[2]);
    const auto power = WholeField(fields[6]);
    const auto shutOff = SingleField(fields[3]);
    const auto b = SingleField(fields[4]);
    const auto a = SingleField(fields[5]);
    if (!zeroHeadFlow)
        return fail(QStringLiteral("débit à hauteur nulle hors limites"));
    if (!power)
        return fail(QStringLiteral("puissance hors limites"));
    if (*power <= 0)
        return fail(QStringLiteral("puissance nulle ou négative"));
    if (!shutOff || !(*shutOff > 0) || *shutOff > kHighestHead)
        return fail(QStringLiteral("hauteur à débit nul hors limites"));
    if (!a || !b)
        return fail(QStringLiteral("coefficient de courbe hors limites"));
    p.ZeroHeadFlow = *zeroHeadFlow;
    p.Power = *power;
    p.ShutOffHead = *shutOff;
    p.CoefB = *b;
    p.CoefA = *a;
    // A curve that climbs to absurd efficiencies is not a pump's: the figure must fit its field.
    double best = 0;
    for (int k = 0; k <= int(Int(double(p.ShutOffHead))); ++k) {
        const double e = 9.81 * k * PumpCurve(p, k) / 3600 / p.Power;
        if (!std::isfinite(e) || e > 32767)
            return fail(QStringLiteral("rendement hors limites"));
        if (e > best)
            best = double(CLng(e));
    }
    p.BestEfficiency = int16_t(best);
    pump = p;
    return true;
}

void WidenColumns(PumpTable& table)
{
    qsizetype brand = 0, model = 0;
    for (int d = 1; d <= table.PumpCount(); ++d) {
        brand = std::max(brand, table[d].Brand.size());
        model = std::max(model, table[d].Model.size());
    }
    for (int d = 1; d <= table.PumpCount(); ++d) {
        table[d].Brand = table[d].Brand.leftJustified(brand, u' ');
        table[d].Model = table[d].Model.leftJustified(model, u' ');
    }
}

PumpCatalogue ReadPumpCatalogue(const QString& path)
{
    return ReadCatalogueFile(path, ReadPumpCatalogueBytes);
}

PumpCatalogue ReadPumpCatalogueBytes(const QByteArray& bytes, const QString& fileName)
{
    PumpCatalogue result;
    result.found = true;
    result.skipped = ReadCatalogueInto(bytes, fileName, QStringLiteral("Form_Load dans Pompes"),
                                       ParsePumpLine, result.table.entries)
                         .skipped;
    WidenColumns(result.table);
    return result;
}

void ScalePumpCurve(PumpTable& table, int d, double s)
{
    const PumpEntry& p = table[d];
    const double r = std::sqrt(s);
    const float h0 = float(r * double(p.ShutOffHead));
    const double c0 = double(CLng(r * double(p.ZeroHeadFlow)));
    const double m =
        r * (double(p.ZeroHeadFlow) - double(p.CoefA) * double(p.ShutOffHead) * double(p.ShutOffHead) / 2) /
        2;
    PumpEntry& w = table[0];
    w.ShutOffHead = h0;
    w.ZeroHeadFlow = int(c0);
    w.CoefA = float(2 * (c0 - 2 * m) / (double(h0) * double(h0)));
    w.CoefB = float(-c0 / double(h0) - double(w.CoefA) * double(h0));
}

} // namespace Pumps
