/*
 * Computes glass thicknesses, sags and belt widths from whole-millimetre dimensions, plus the
 * figures of a rock-mass graph. Except for a bottom lying on its whole surface, a thickness is a
 * pane dimension times a polynomial in the side ratio times a water-pressure term.
 * StandardThickness turns it into a sheet, and the sag functions take a sheet thickness. No state
 * is kept between calls; an empty optional or "?" stands for a figure that cannot be given.
 */
#include "glass.h"

#include "shell/core/Numeric.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Glass {

namespace {

// Coefficients from the highest power down.
double Poly(std::initializer_list<double> c, double r)
{
    // Horner's scheme: {a, b, c} gives (a·r + b)·r + c, so dropping a coefficient shifts the
    // powers of those before it.
    double v = 0;
    for (double a : c)
        v = v * r + a;
    return v;
}

QString PointDecimal(double value, const char* pattern)
{
    return FormatNumber(value, QString::fromLatin1(pattern)).replace(u',', u'.');
}

} // namespace

double BottomFactor(double r)
{
    return Poly({-0.00007, 0.0021, -0.0258, 0.1701, -0.6331, 1.2806, -0.2575}, r);
}

double BeltedFactor(double r)
{
    // At r = 1 the two fits nearly meet, 0.391 against 0.382, and the second is used.
    if (r < 1)
        return Poly({0.4566, -0.9691, 0.3279, 0.5756}, r);
    return Poly({0.0001, -0.0035, 0.0368, -0.1961, 0.566, -0.0215}, r);
}

double FreeTopFactor(double r)
{
    return Poly({-0.00005, 0.0018, -0.0238, 0.1515, -0.4866, 0.8135}, r);
}

double FreeTopDeflection(double r)
{
    return Poly({-0.4739, 3.0701, 1.0367}, r);
}

double BeltedDeflection(double r)
{
    return Poly({-0.0202, 0.3904, -2.8175, 9.0713, -4.6233}, r);
}

double BottomDeflection(double r)
{
    return Poly({-0.0414, 0.795, -5.7043, 18.277, -9.332}, r);
}

double StressFactor(int waterMm)
{
    const double p = waterMm * 9.81e-6;
    return std::pow(p / 6, 0.5);
}

Thicknesses ComputeThicknesses(int lengthMm, int widthMm, int waterMm)
{
    Thicknesses t;
    const double s = StressFactor(waterMm);
    const double longer = Max(double(lengthMm), double(widthMm));
    const double shorter = Min(double(lengthMm), double(widthMm));
    // A 1000 × 500 mm bottom under 600 mm of water has ratio 2, factor 0.782 and s = 0.0313: 12.2
    // mm.
    t.bottomEdges = shorter * BottomFactor(std::min(longer / shorter, kBottomRatioLimit)) * s;
    t.bottomSurface = double(waterMm) / 10;
    // The height is in cm here and enters squared: 600 mm of water gives 7.8 mm whatever the
    // length and width.
    t.bottomSurface = t.bottomSurface * t.bottomSurface * 9810 / 100 / 200 * 3 / 4 / 1000 / 0.17;
    const int sides[3] = {0, lengthMm, widthMm};
    for (int i = 1; i <= 2; ++i) {
        const double r = double(waterMm) / sides[i];
        t.belted[i] =
            Min(double(waterMm), double(sides[i])) * BeltedFactor(std::min(r, kBeltedRatioLimit)) * s;
        t.freeTop[i] = waterMm * FreeTopFactor(std::min(r, kFreeTopRatioLimit)) * s;
    }
    return t;
}

QString StandardThickness(double thickness)
{
    static const float limits[9] = {2.8f, 3.8f, 4.8f, 5.8f, 7.7f, 9.7f, 11.7f, 14.5f, 18.0f};
    static const float sheets[9] = {3, 4, 5, 6, 8, 10, 12, 15, 19};
    // Narrowed to float like the limits: 3.8f lies just below the double 3.8, so without this a
    // 3.8 mm thickness would skip to the 5 mm sheet. NaN fails each comparison and ends at "?".
    const float t = float(thickness);
    for (int i = 0; i < 9; ++i)
        if (limits[i] >= t)
            return Str(sheets[i]);
    return QStringLiteral("?");
}

namespace {

std::optional<double> SideRatio(int sideMm, int waterMm)
{
    if (sideMm <= 0 || waterMm <= 0)
        return std::nullopt;
    // The larger of the ratio and its inverse is at least 1, so one fit serves wide and tall
    // panes.
    const double r = Max(double(sideMm) / waterMm, double(waterMm) / sideMm);
    if (r > kDeflectionRatioLimit)
        return std::nullopt;
    return r;
}

} // namespace

std::optional<double> FreeTopSag(int sideMm, int waterMm, double t)
{
    const auto r = SideRatio(sideMm, waterMm);
    if (!r)
        return std::nullopt;
    // The powers work in cm. A 1000 mm side under 500 mm of water with a 10 mm sheet sags 4.2 mm,
    // above the 3.3 mm of SagLimit.
    const double side = sideMm / 10.0;
    return Max(0.0, (Min(double(sideMm), double(waterMm)) / 10) * FreeTopDeflection(*r) *
                        (side * side * side * side) * 1.6e-7 / (t * t * t));
}

std::optional<double> BeltedSag(int sideMm, int waterMm, double t)
{
    const auto r = SideRatio(sideMm, waterMm);
    if (!r)
        return std::nullopt;
    const double m = Min(double(sideMm), double(waterMm)) / 10;
    // The same pane as a belted one sags only 0.25 mm, since the shorter dimension replaces the
    // side in the powers.
    return Max(0.0, std::pow(m, 5) * BeltedDeflection(*r) * 1.6e-7 / (t * t * t));
}

std::optional<double> BottomSag(int lengthMm, int widthMm, int waterMm, double t)
{
    if (lengthMm <= 0 || widthMm <= 0 || waterMm <= 0)
        return std::nullopt;
    const double r = Max(double(lengthMm), double(widthMm)) / Min(double(lengthMm), double(widthMm));
    if (r > kDeflectionRatioLimit)
        return std::nullopt;
    const double m = Min(double(lengthMm), double(widthMm)) / 10;
    // The water height is a separate linear factor here; at 1000 mm, 1.6e-9 times the height in cm
    // equals the 1.6e-7 of the side formulas.
    return std::pow(m, 5) * BottomDeflection(r) * 1.6e-9 * waterMm / 10 / (t * t * t);
}

double SagLimit(int a, int b)
{
    return Max(double(a), double(b)) / 300;
}

std::optional<double> BeltWidth(int sideMm, int waterMm, double k)
{
    if (!(k > 0))
        return std::nullopt;
    const double h = waterMm / 1000.0, l = sideMm / 1000.0;
    // A third of the load h²·9810/2 per metre, times l²/8 for the beam, gives the 48. With h =
    // 0.5, l = 1 and k = 10, M is 51.1 N·m and the belt 71.5 mm wide.
    const double M = h * h * (9810.0 / 48) * (l * l);
    return std::pow(6000 * M / (6 * k), 0.5);
}

double AllLive(double length, double width, double height)
{
    return length * width * height / 7000;
}

QString MassText(double kg)
{
    if (!std::isfinite(kg) || std::fabs(kg) >= 1e15)
        return QStringLiteral("?");
    return PointDecimal(kg, "0.0");
}

MassScale ScaleFor(double allLive)
{
    MassScale scale;
    const double step0 = allLive / 10;
    const double e = -std::floor(Log10(step0));
    const double m = std::ceil(step0 * std::pow(10.0, e));
    // An all-live mass of 42.9 has step0 = 4.29, so m = 5 and k = 5: nine steps of 5 with the top
    // at 45.
    const double k = m > 5 ? 10 : m > 2 ? 5 : m > 1 ? 2 : 1;
    const double step = k * std::ceil(m / k) / std::pow(10.0, e);
    scale.steps = int(Max(1.0, std::ceil(allLive / step)));
    scale.top = step * scale.steps;
    return scale;
}

QString ScaleLabel(const MassScale& scale, int i)
{
    const double step = scale.top / scale.steps;
    const double value = i * scale.top / scale.steps;
    const QString text = PointDecimal(value, step < 0.1 ? "0.00" : step < 1 ? "0.0" : "0");
    return text.rightJustified(5, u' ');
}

} // namespace Glass
