/*
 * Holds the calculations behind placing and picking light sources: which sources a click hits, how
 * many fit a tank and at what spacing, and which radius or angle covers a given area. The
 * functions keep no state between calls and work only from their arguments. FitRampsGrid builds on
 * FitGrid, while hit testing and extents both rely on CopiesOfRamp to repeat one ramp's pattern.
 * Source lists are read from element 1 in the extent search, element 0 being a placeholder.
 */
#include "layoutsearch.h"

#include "shell/core/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Distribution {

std::vector<int> SourcesHit(const std::vector<SourceRecord>& src, int n1, int n2, double kr1, double kr2,
                            double kdr1, double kdr2, double x, double y, const ClickTest& test)
{
    std::vector<int> out;
    const int copies1 = CopiesOfRamp(kr1, kdr1).copies, copies2 = CopiesOfRamp(kr2, kdr2).copies;
    // A source is hit when one copy is near the click along the length and one across: the two are
    // looked for apart, not over every pair of copies.
    const auto nearAlong = [](bool any, int copies, double count, double spacing, double at, double place,
                              double half) {
        // The any flag waives the distance test but still needs at least one copy, so zero copies
        // never hit.
        for (int r = 1; r <= copies; ++r)
            if (any || std::abs(at - (place + RampShift(r, count, spacing))) < half)
                return true;
        return false;
    };
    for (int j = 1; j <= n2; ++j)
        for (int i = 1; i <= n1; ++i) {
            const int k = SourceIndex(i, j, n1);
            // The counts may promise more sources than the list holds; the missing ones are
            // skipped.
            if (k >= static_cast<int>(src.size()))
                continue;
            if (nearAlong(test.anyX, copies1, kr1, kdr1, x, src[k].X, test.halfX) &&
                nearAlong(test.anyY, copies2, kr2, kdr2, y, src[k].Y, test.halfY))
                out.push_back(k);
        }
    return out;
}

// Steps from ka0 to ka1, then ka2, then back; an angle that matches neither of the first two
// restarts at ka0.
short NextAngle(short angle, double ka0, double ka1, double ka2)
{
    if (angle == ka0)
        return NearestShort(ka1);
    if (angle == ka1)
        return NearestShort(ka2);
    return NearestShort(ka0);
}

GridFit FitGrid(double N, double kl1, double kl2, double kv, double ky, double ka0)
{
    GridFit g;
    const double sp = SpotRadius(ky, ka0);
    g.margin = kv + sp;
    // The floor of 1 keeps the division and square root below valid when the margins use up the
    // whole tank.
    g.usableLength = Max(1.0, kl1 - 2 * g.margin);
    g.usableWidth = Max(1.0, kl2 - 2 * g.margin);
    // Chooses a count along the length that makes cells roughly square. With N = 8 and a usable
    // 100 by 50, q is 4, giving 4 by 2 sources.
    const double q = std::sqrt(N * g.usableLength / g.usableWidth);
    g.kn1 = Max(1.0, Int(q + 0.5));
    g.kn2 = q > 0 ? Max(1.0, Int(N / q + 0.5)) : 1;
    return g;
}

RampsGrid FitRampsGrid(double N, double r1, double r2, double kl1, double kl2, double kv, double ky,
                       double ka0)
{
    const GridFit fit = FitGrid(N, kl1, kl2, kv, ky, ka0);
    RampsGrid g;
    const std::array<double, 3> ramps = {0, Max(1.0, Int(r1 + 0.5)), Max(1.0, Int(r2 + 0.5))};
    const std::array<double, 3> whole = {0, fit.kn1, fit.kn2};
    const std::array<double, 3> usable = {0, fit.usableLength, fit.usableWidth};
    for (int p = 1; p <= 2; ++p) {
        // The window holds at most 100 sources per ramp along a direction.
        g.perRamp[p] = std::min(100.0, Max(1.0, Int(whole[p] / ramps[p] + 0.5)));
        const double all = ramps[p] * g.perRamp[p];
        // Spacing is rounded down to a tenth so the full row stays within the usable size. Two
        // ramps of 4 sources over 100 give 1000 / 7, hence 14.2, and ramp axes 56.8 apart, which
        // continues the same spacing from one ramp to the next.
        const double d = all > 1 ? Int(10 * usable[p] / (all - 1)) / 10 : 0;
        g.spacing[p] = g.perRamp[p] > 1 ? d : 0;
        g.axes[p] = ramps[p] > 1 ? d * g.perRamp[p] : 0;
    }
    return g;
}

double GridSpacing(double usable, double count)
{
    if (count <= 1)
        return 0;
    // Rounds to the nearest tenth, where FitRampsGrid rounds down: 8 sources over 100 give 14.3
    // here.
    return Int(10 * usable / (count - 1) + 0.5) / 10;
}

double FittedHeight(double kl1, double kl2, double kn1, double kn2, double ka0)
{
    // Half the larger cell side divided by the tangent of half the angle, to the nearest whole
    // number. Sides of 120 / 4 and 50 / 2 at 90 degrees give 15.
    return Int(Max(kl1 / kn1, kl2 / kn2) / 2 / std::tan(ka0 * Pi5 / 360) + 0.5);
}

int AutoColour(int i, int j)
{
    static const int cycle[4] = {1, 2, 1, 3};
    // Neighbours along either direction always differ, since adjacent cycle entries do. The double
    // modulo keeps the index in range even when i + j is below 2.
    return cycle[((i + j - 2) % 4 + 4) % 4];
}

RampFit FitRamps(double A, double B, double C, double D, double E, double F, double G)
{
    RampFit out;
    if (C < 2)
        return out;
    // Aims for the same leftover along A as along B. With A = 100, B = 50, C = 2, D = 2, E = 10, F
    // = 20 and G = 20, B leaves 20, so s is 60. The next test finds 60 above 40 and falls back to
    // A / C = 50.
    double s = std::abs((A - F - (B - (G + (D - 1) * E))) / (C - 1));
    if (s > A - (C - 1) * (s + F) + F)
        s = A / C;
    // Spacing -1 marks a layout that doesn't fit: items closer than their own size F, or a total
    // beyond A or B.
    if (s < F || F + (C - 1) * s > A || G + (D - 1) * E > B) {
        out.spacing = -1;
        return out;
    }
    out.spacing = s;
    out.write = true;
    return out;
}

std::optional<double> RadiusForArea(double dx, double dy, double area)
{
    // Discriminant of pi r² + 2(dx + dy) r + dx dy = area, the area of a rectangle widened by r
    // with rounded corners. With dx = dy = 0 and an area of 3.14159, r is 1.
    const double D = 4 * (dx + dy) * (dx + dy) - 12.56636 * (dx * dy - area);
    double r = 0;
    // NaN fails both comparisons, so the finite test is what rejects it. A negative r means the
    // rectangle alone already exceeds the area.
    if (D > 0)
        r = (std::sqrt(D) - 2 * (dx + dy)) / 2 / Pi5;
    else if (D < 0 || !std::isfinite(D))
        return std::nullopt;
    if (r < 0)
        return std::nullopt;
    return r;
}

LitExtent ExtentOfLitSources(const std::vector<SourceRecord>& src, int n1, int n2, double kr1, double kr2,
                             double kdr1, double kdr2, bool pivot, double scaleWidth, double scaleHeight,
                             double kl1, double kl2, double heightMm)
{
    LitExtent e;
    const double cx = scaleWidth / 2, cy = scaleHeight / 2;
    // Starting bounds are deliberately inverted, minimum at the far tank edge and maximum at 0;
    // they are returned unchanged when nothing is lit or there are no copies.
    e.xmin = cx + kl1 * 10 / 2;
    e.xmax = 0;
    e.ymin = cy + kl2 * 10 / 2;
    e.ymax = 0;
    const RampCopies along = CopiesOfRamp(kr1, kdr1), across = CopiesOfRamp(kr2, kdr2);
    if (along.copies < 1 || across.copies < 1)
        return e;
    // Every copy's extent from the pattern's and the outermost shifts.
    const double inf = std::numeric_limits<double>::infinity();
    double xmin = inf, xmax = -inf, ymin = inf, ymax = -inf;
    const int count = std::min<int>(n1 * n2, static_cast<int>(src.size()) - 1);
    for (int k = 1; k <= count; ++k) {
        const SourceRecord& s = src[k];
        if (s.Colour == 0)
            continue;
        double x = s.X, y = s.Y;
        // Swaps the axes around the picture's centre. With the centre at (500, 300), a source at
        // (600, 300) moves to (500, 400).
        if (pivot) {
            x = s.Y - cy + cx;
            y = s.X - cx + cy;
        }
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        e.rmax = Max(e.rmax, std::tan(s.Angle * Pi5 / 360) * heightMm);
    }
    // Still infinite, so no lit source was found.
    if (xmin > xmax)
        return e;
    e.xmin = std::min(e.xmin, xmin + along.lowest);
    e.xmax = std::max(e.xmax, xmax + along.highest);
    e.ymin = std::min(e.ymin, ymin + across.lowest);
    e.ymax = std::max(e.ymax, ymax + across.highest);
    return e;
}

std::optional<double> OptimalAngle(double dx, double dy, double area, double heightMm)
{
    const double D = 4 * (dx + dy) * (dx + dy) - 12.56636 * (dx * dy - area);
    // The negated test also rejects NaN.
    if (!(D >= 0) || heightMm <= 0)
        return std::nullopt;
    const double r = (std::sqrt(D) - 2 * (dx + dy)) / 2 / Pi5;
    if (r < 0)
        return std::nullopt;
    // The radius is rounded to a whole number before the angle is derived, so the angle matches
    // that rounded radius: 100 at height 100 gives 90 degrees.
    const double whole = static_cast<double>(NearestShort(r));
    return std::atan(whole / heightMm) * 360 / Pi5;
}

} // namespace Distribution
