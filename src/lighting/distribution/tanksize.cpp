/*
 * Works out which tank a grid of ramps can light, starting from a ramp model's text and a layout's
 * settings. Parsing yields the extent and widest beam of the lit sources, the figures a Layout
 * needs. FluxOf turns that layout into a goal area, OptimumHeight finds the ramp height at which
 * one lit zone gets its share of the area, and TankFor sizes the tank at a given height. No state
 * is kept between calls. Input without a usable figure comes back as nullopt, NaN or 0, depending
 * on the function.
 */
#include "tanksize.h"

#include "lighting/catalogue/LuminaireRecords.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"
#include "shell/formulas/LightFormulas.h"

#include <cmath>

namespace TankSize {

namespace {

// Rounded down, so half of a 180° beam stays just under a right angle and its tangent is huge but
// still positive and finite.
constexpr double kPi = 3.14159;
constexpr int kMaxSources = 10000;

// A model value as the model format holds it: a whole number within 16 bits.
std::optional<int> ModelNumber(const QString& item)
{
    const QString t = item.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A sign counts only in first place, and a lone "-" is refused below because no character
    // follows it.
    int i = t[0] == u'-' ? 1 : 0;
    if (i >= t.size())
        return std::nullopt;
    for (int k = i; k < t.size(); ++k)
        if (!t[k].isDigit() && t[k] != u'.')
            return std::nullopt;
    if (t.size() > 12)
        return std::nullopt;
    const double v = Val(t);
    // Written as a negated comparison so that NaN is refused too. The accepted range is -32767 to
    // 32767.
    if (!(std::abs(v) <= 32767))
        return std::nullopt;
    return int(CLng(v));
}

// The angle is the full beam in degrees; dividing by 360 instead of 180 takes its half. A 90° beam
// gives about 1, so its light widens on each side by as much as the ramp stands high.
double HalfAngleTan(int maxAngle)
{
    return std::tan(maxAngle / 360.0 * kPi);
}

} // namespace

// Counts lines, lit or not: counts of 3 and 2 with only 4 source lines give 4, even when one of
// those is off.
int RampModel::DrawnCount() const
{
    const long long product = static_cast<long long>(KN1) * KN2;
    return int(std::min<long long>(product, static_cast<long long>(Sources.size())));
}

RampModel ParseRampModel(const QString& wholeFile)
{
    RampModel model;
    // Text without a line break is all identity line, so the item list is empty and the model
    // keeps its defaults.
    const int firstEnd = int(wholeFile.indexOf(u'\n'));
    const QStringList items = ModelItems(firstEnd < 0 ? QString() : wholeFile.mid(firstEnd + 1));
    int minX = 9999, maxX = 0, minY = 9999, maxY = 0, maxAngle = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == QStringLiteral("KN")) {
            model.KN1 = ModelNumber(items.value(i + 1)).value_or(0);
            model.KN2 = ModelNumber(items.value(i + 2)).value_or(0);
            // With the loop's own step this passes four items: the word, its two counts and one
            // more that is not read. A missing count reads as an empty item and becomes 0.
            i += 3;
        } else if (items[i] == QStringLiteral("Sources")) {
            // Three items after the word are passed over: with "Sources" at item 5, the first X is
            // item 9. A last group of fewer than four items is not read.
            for (i += 4; i + 3 < items.size() && int(model.Sources.size()) < kMaxSources; i += 4) {
                const auto x = ModelNumber(items[i]), y = ModelNumber(items[i + 1]);
                const auto colour = ModelNumber(items[i + 2]), angle = ModelNumber(items[i + 3]);
                if (!x || !y || !colour || !angle)
                    break;
                model.Sources.push_back({*x, *y, *colour, *angle});
                // A source that is off stays in the list to keep the order of lines, but must not
                // widen the extent or the beam.
                if (*colour < 1)
                    continue;
                model.AnyLit = true;
                minX = std::min(minX, *x);
                maxX = std::max(maxX, *x);
                minY = std::min(minY, *y);
                maxY = std::max(maxY, *y);
                maxAngle = std::max(maxAngle, *angle);
            }
            break;
        }
    }
    // Without this test the starting value 9999 would reach the model as the minimum of a ramp
    // that lights nothing.
    if (model.AnyLit) {
        model.SrcMinX = minX;
        model.SrcMaxX = maxX;
        model.SrcMinY = minY;
        model.SrcMaxY = maxY;
        model.MaxAngle = maxAngle;
    }
    return model;
}

std::optional<RampModel> ReadRampModel(const QString& path)
{
    QByteArray bytes;
    if (path.isEmpty() || !Files::Read(path, bytes).Done())
        return std::nullopt;
    return ParseRampModel(FromAnsi(bytes));
}

// The cut stops at the second slash: "60/90/120/150" gives "60", "90" and "120/150", while
// "60/90/" gives two choices.
QStringList LensChoices(const QString& lensAngles)
{
    const int first = int(lensAngles.indexOf(u'/'));
    if (first < 0)
        return {};
    const int second = int(lensAngles.indexOf(u'/', first + 1));
    QStringList out{lensAngles.left(first)};
    if (second < 0) {
        out << lensAngles.mid(first + 1);
    } else {
        out << lensAngles.mid(first + 1, second - first - 1);
        if (second + 1 < lensAngles.size())
            out << lensAngles.mid(second + 1);
    }
    return out;
}

double LuxForWaterHeight(double waterHeightCm)
{
    // For 50 cm the division gives about 18 846, rounded below to 18 800. At extreme heights the
    // exponential falls to 0 and the quotient is infinite.
    const double above = 14000 / std::exp(-0.011889 * waterHeightCm / 2);
    if (!std::isfinite(above))
        return std::nan("");
    return 100 * Int(above / 100 + 0.5);
}

double WaterHeightForLux(double goalLux)
{
    if (!(goalLux > 0) || !std::isfinite(goalLux))
        return std::nan("");
    // The result is not rounded: 20 000 lux gives about 59.9 cm. A goal under 14 000 lux gives a
    // negative height.
    return 2 * std::log(14000 / goalLux) / -0.0119;
}

std::optional<LayoutFlux> FluxOf(const Layout& layout)
{
    const double light = DimmerCurveInverse(layout.PowerPercent / 100);
    const double total = double(layout.N1) * layout.N2 * layout.RampFlux * light;
    // Checked before CLng, so that the rounding below only meets values within 32 bits.
    if (!std::isfinite(total) || std::abs(total) > 2147483647.0)
        return std::nullopt;
    LayoutFlux out;
    out.TotalFlux = double(CLng(total));
    // Lumens over lux are square metres, hence the 10 000: 8000 lm at 20 000 lux light 0.4 m², or
    // 4000 cm².
    out.GoalArea = layout.GoalLux == 0 ? 0 : out.TotalFlux / layout.GoalLux * 10000;
    if (!std::isfinite(out.GoalArea))
        return std::nullopt;
    return out;
}

std::optional<Tank> TankFor(const Layout& layout, double goalArea, double rampHeight)
{
    Tank t;
    const double n1 = layout.N1, n2 = layout.N2;
    t.Spread = rampHeight * HalfAngleTan(layout.MaxAngle);
    t.LitLength = 2 * t.Spread + (layout.Spin ? layout.SpanY : layout.SpanX);
    t.LitWidth = 2 * t.Spread + (layout.Spin ? layout.SpanX : layout.SpanY);
    const double L = t.LitLength, W = t.LitWidth, A = goalArea;
    // b and D belong to the quadratic in the gap e that makes length times width equal A, with n1
    // + 1 gaps along the length and n2 + 1 across. One ramp with a 40 × 40 zone and A = 3600 gives
    // b = 160, root = 240 and e = 10, so a 60 × 60 tank.
    const double b = n1 * (n2 + 1) * L + n2 * (n1 + 1) * W;
    const double D = b * b - 4 * (n1 + 1) * (n2 + 1) * (n1 * n2 * L * W - A);
    if (D >= 0) {
        const double root = std::sqrt(D);
        if (layout.N1 == 1 && layout.N2 == 1) {
            const double e = (-2 * (L + W) + root) / 8;
            t.TankLength = L + 2 * e;
            t.TankWidth = W + 2 * e;
        } else if (layout.N2 == 1) {
            const double e = (-(2 * n1 * L + (n1 + 1) * W) + root) / (4 * (n1 + 1));
            // A negative gap in a single row would also make the tank narrower than the zone. The
            // width is held at the zone's and the length alone takes up the area.
            if (e < 0) {
                t.TankWidth = W;
                t.TankLength = A / W;
            } else {
                t.TankLength = n1 * L + (n1 + 1) * e;
                t.TankWidth = W + 2 * e;
            }
        } else if (layout.N1 == 1) {
            const double e = (-((n2 + 1) * L + 2 * n2 * W) + root) / (4 * (n2 + 1));
            if (e < 0) {
                t.TankLength = L;
                t.TankWidth = A / L;
            } else {
                t.TankLength = L + 2 * e;
                t.TankWidth = n2 * W + (n2 + 1) * e;
            }
        } else {
            const double e = (-b + root) / (2 * (n1 + 1) * (n2 + 1));
            if (e > 0) {
                t.TankLength = n1 * L + (n1 + 1) * e;
                t.TankWidth = n2 * W + (n2 + 1) * e;
            } else {
                // The outer zones touch the walls; zones may overlap (a negative gap).
                const double b2 = n1 * (n2 - 1) * L + n2 * (n1 - 1) * W;
                // Same equation with only the inner gaps. For 2 × 2 zones of 50 × 50 and A = 8100,
                // b2 = 200 and D2 = 32 400, so e2 = -10 and the tank is 90 × 90. Counts of 1 were
                // handled above, so the divisor is not 0.
                const double D2 = b2 * b2 - 4 * (n1 - 1) * (n2 - 1) * (n1 * n2 * L * W - A);
                if (D2 >= 0) {
                    const double e2 = (-b2 + std::sqrt(D2)) / (2 * (n1 - 1) * (n2 - 1));
                    t.TankLength = n1 * L + (n1 - 1) * e2;
                    t.TankWidth = n2 * W + (n2 - 1) * e2;
                }
            }
        }
    }
    auto axis = [&](int count, double tank, double lit, double& distance, bool& overlap) {
        if (count < 2)
            return;
        // The sign of g tells which gap model applies. A tank of 90 with two zones of 50 has g
        // below 0, so the axes are (90 - 50) / 1 = 40 apart. Taking the spread off the zone leaves
        // the sources' own span for the overlap test.
        const double g = (tank - count * lit) / (count + 1);
        distance = g > 0 ? lit + g : (tank - lit) / (count - 1);
        overlap = lit - 2 * t.Spread > distance;
    };
    axis(layout.N1, t.TankLength, L, t.Axis1, t.Overlap1);
    axis(layout.N2, t.TankWidth, W, t.Axis2, t.Overlap2);
    for (double v : {t.Spread, t.LitLength, t.LitWidth, t.TankLength, t.TankWidth, t.Axis1, t.Axis2})
        if (!std::isfinite(v))
            return std::nullopt;
    return t;
}

double OptimumSpread(double spanX, double spanY, double goalArea, int n1, int n2)
{
    const double X = spanX, Y = spanY, share = goalArea / (double(n1) * n2);
    // Solves (X + 2r)(Y + 2r) = share for r. With X = Y = 20 and a share of 3600 the radicand is
    // 57 600, its root 240 and r = (240 - 80) / 8 = 20.
    const double radicand = (2 * X + 2 * Y) * (2 * X + 2 * Y) + 16 * (share - X * Y);
    // A negative radicand (a negative goal) means no zone matches: the sources alone are too much.
    if (!(radicand >= 0))
        return 0;
    const double r = (std::pow(radicand, 0.5) - (2 * X + 2 * Y)) / 8;
    return r < 0 || !std::isfinite(r) ? 0 : r;
}

std::optional<double> OptimumHeight(double spanX, double spanY, double goalArea, int n1, int n2, int maxAngle)
{
    if (maxAngle < 1)
        return std::nullopt;
    // Undoes the spread formula of TankFor. A spread of 0 gives a height of 0, not nullopt.
    const double h = OptimumSpread(spanX, spanY, goalArea, n1, n2) / HalfAngleTan(maxAngle);
    if (!std::isfinite(h))
        return std::nullopt;
    return h;
}

double ViewScale(double tankLength, double tankWidth, int widthPx, int heightPx)
{
    // The larger scale wins, so the tighter direction decides and the other gets extra margin. The
    // floor of one pixel avoids a division by 0 for a view without size.
    return std::max(1.2 * tankLength / std::max(1, widthPx), 1.2 * tankWidth / std::max(1, heightPx));
}

double GridOffset(int index, int count, double distance)
{
    // Division by 2.0 keeps the half step of even counts: two ramps 40 apart sit at -20 and 20,
    // three at -40, 0 and 40.
    return distance * (index - 1 - (count - 1) / 2.0);
}

} // namespace TankSize
