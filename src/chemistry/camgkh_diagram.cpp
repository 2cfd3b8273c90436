/*
 * Turns typed water figures into the numbers and texts the diagram is drawn from, keeping no state
 * between calls. Texts become Inputs, CanDraw and TooLargeToDraw screen them, and ComputeGeometry
 * derives the Geometry that the grey outlines and captions read. Screening comes first because
 * ComputeGeometry raises an overflow for a KH axis past 32767. The density conversions stand
 * apart: salinity gives a density directly, while the way back steps through salinities until the
 * density is reached.
 */
#include "camgkh_diagram.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/formulas/SeawaterDensity.h"

namespace CaMgKHDiagram {

Inputs InputsFromTexts(const QString& gKg, const QString& kh, const QString& ca, const QString& mg,
                       const QString& no3)
{
    Inputs in;
    in.salinity = TypedNumber(gKg);
    in.kh = TypedNumber(kh);
    in.ca = TypedNumber(ca);
    in.mg = TypedNumber(mg);
    QString t = ca;
    in.caIsNumber = IsNumericText(t);
    t = mg;
    in.mgIsNumber = IsNumericText(t);
    t = no3;
    in.no3IsNumber = IsNumericText(t);
    in.no3 = TypedNumber(no3);
    return in;
}

// A NaN passes, since comparisons with it are false; TooLargeToDraw then refuses it for salinity
// and KH.
bool CanDraw(const Inputs& in)
{
    return !(in.salinity < 0 || in.kh < 0 || in.ca < 0 || in.mg < 0);
}

double Geometry::BandLow(double h) const
{
    // The second term lifts the edge when khHi is below 11, so at khHi it stands where the
    // unlifted edge would at 11: about 379.7 with k 1 and khMax 15.
    return k * (310 + 95 * h / khMax) + 95 * k * (11 - khHi) / khMax;
}

double Geometry::BandHigh(double h) const
{
    return k * (400 + 107 * h / khMax);
}

namespace {

// The area between the line at `base` and a band edge held to `bound` (its value is `edge` but
// never beyond `bound` on the side `Held` keeps): the edge is straight in the KH, so the held edge
// is two straight pieces at most, meeting where the edge crosses the bound.
template <typename Held>
std::vector<QPointF> AreaToEdge(const Geometry& g, double base, double (Geometry::*edge)(double) const,
                                double bound, Held held)
{
    const double end = g.khMax;
    const double first = (g.*edge)(0), last = (g.*edge)(end);
    std::vector<QPointF> outline{{g.X(0), base}, {g.X(end), base}, {g.X(end), g.Y(held(last, bound))}};
    // Strict, so touching the bound at an end adds no point and a flat edge never divides by zero.
    // With k 1 and khMax 15 the upper edge runs from 400 to 507 and crosses a bound of 500 at KH
    // 14.02.
    if ((first - bound) * (last - bound) < 0) {
        const double h = end * (bound - first) / (last - first);
        outline.emplace_back(g.X(h), g.Y(bound));
    }
    outline.emplace_back(g.X(0), g.Y(held(first, bound)));
    return outline;
}

} // namespace

std::vector<QPointF> GreyBelowBand(const Geometry& g)
{
    return AreaToEdge(g, kPlotBottom, &Geometry::BandLow, g.caMin,
                      [](double v, double b) { return Max(b, v); });
}

std::vector<QPointF> GreyAboveBand(const Geometry& g)
{
    return AreaToEdge(g, kPlotTop, &Geometry::BandHigh, g.caMax,
                      [](double v, double b) { return Min(b, v); });
}

QString TooLargeToDraw(const Inputs& in)
{
    // "!(v <= limit)" also holds for a value beyond the double range, which reads as an infinity.
    if (!(in.salinity <= kLargestSalinity))
        return QStringLiteral("La salinité ne peut pas dépasser 100 g/kg");
    if (!(in.kh <= kLargestKH))
        return QStringLiteral("Le KH ne peut pas dépasser 50 dKH");
    if (in.caIsNumber && !(in.ca <= kLargestCa))
        return QStringLiteral("Le taux de Ca ne peut pas dépasser 5000 mg/l");
    if (in.mgIsNumber && !(in.mg <= kLargestMg))
        return QStringLiteral("Le taux de Mg ne peut pas dépasser 15000 mg/l");
    return QString();
}

Geometry ComputeGeometry(const Inputs& in)
{
    Geometry g;
    // A KH of 14.5 gives 16. The result stays a double until the range check, as converting an
    // oversized value to int is undefined.
    const double khMax = Max(15.0, Int(in.kh + 0.999) + 1);
    if (khMax > 32767)
        RaiseError(RunErrors::Overflow, QStringLiteral("Overflow"));
    g.khMax = int(khMax);
    // The floor keeps Y from dividing by zero: with every figure 0, calcium still spans 0 to 25.
    g.k = Max(0.001, in.salinity / 35);
    if (in.caIsNumber && in.mgIsNumber) {
        // Magnesium shares the calcium axis, so it is converted before it can widen the range.
        // Limits move outward to multiples of 25: at salinity 35 with Ca 420, Mg 1600 counts as
        // 513.1 and caMax becomes 525.
        const double mgCa = in.mg / kMgPerCa;
        g.caMin = 25 * Int(Min({300 * g.k, in.ca, mgCa}) / 25);
        g.caMax = -25 * Int(-Max({500 * g.k, in.ca, mgCa}) / 25);
    } else {
        g.caMin = 300;
        g.caMax = 500;
    }
    g.khLo = 7 * g.k;
    // At salinity 35, a no3 of 1 gives 10 and a no3 of 2 is held to 11.
    g.khHi = in.no3IsNumber ? Min(11.0, Max(g.khLo, 3 * in.no3 + 7)) : 11.0;
    g.caLo = 380 * g.k;
    // Equals BandHigh at khLo, so both formulas must change together.
    g.caHi = g.k * (400 + 107 * g.khLo / g.khMax);
    return g;
}

namespace {
QString PadLeft(QString text, int shorterThan)
{
    if (text.size() < shorterThan)
        text.prepend(u' ');
    return text;
}
} // namespace

QString KHAxisLabel(int h)
{
    return PadLeft(Str(h), 3);
}

QString PpmAxisLabel(int h)
{
    const QString text = Str(Int(kPpmPerDKH * h + 0.5));
    // Str keeps a sign place before the digits: 107 arrives as four characters and loses it, while
    // 89 already fills three.
    return text.size() > 3 ? text.right(3) : PadLeft(text, 3);
}

QString CaAxisLabel(double c)
{
    return Str(c);
}

QString MgAxisLabel(double c)
{
    return PadLeft(Str(Int(kMgPerCa * c + 0.5)), 5);
}

TargetCaptions CaptionsOf(const Geometry& g)
{
    TargetCaptions t;
    t.khLo = Str(Int(10 * g.khLo + 0.5) / 10) + u' ';
    t.khHi = Str(Int(10 * g.khHi + 0.5) / 10);
    t.caLo = Str(Int(g.caLo + 0.5));
    t.caHi = Str(Int(g.caHi + 0.5));
    t.mgLo = Str(Int(kMgPerCa * g.caLo + 0.5));
    t.mgHi = Str(Int(kMgPerCa * g.caHi + 0.5));
    return t;
}

QString PpmTextFromKH(double kh)
{
    return Str(Int(kh * kPpmPerDKH + 0.5));
}
QString KHTextFromPpm(double ppm)
{
    return Str(Int(ppm / kPpmPerDKH * 10 + 0.5) / 10);
}
QString GravityText(double sg)
{
    return Str(Int(10000 * sg + 0.5) / 10000);
}
QString MassDensityText(double rho)
{
    return Str(Int(10 * rho + 0.5) / 10);
}
QString SalinityText(double s)
{
    return Str(Int(10 * s + 0.5) / 10);
}

double MassDensityAt(double s, double t)
{
    return SeawaterDensity(float(s), float(t));
}
double GravityAt(double s, double t)
{
    return MassDensityAt(s, t) / PureWaterDensity(t);
}

namespace {
// The salinities are reached by adding 0.1 again and again, as the shown digits were always found;
// only the ceiling is new.
template <typename F> std::optional<double> StepUntil(F reaches)
{
    double s = -0.1;
    do {
        // Starting from -0.1 makes 0 the first salinity tested.
        s += 0.1;
        if (reaches(s))
            return s;
    } while (s < kSearchCeiling);
    return std::nullopt;
}
} // namespace

std::optional<double> SalinityForGravity(double sg, double t)
{
    const double pure = PureWaterDensity(t);
    return StepUntil([&](double s) { return !(SeawaterDensity(float(s), float(t)) / pure < sg); });
}

std::optional<double> SalinityForMassDensity(double rho, double t)
{
    return StepUntil([&](double s) { return !(SeawaterDensity(float(s), float(t)) < rho); });
}

} // namespace CaMgKHDiagram
