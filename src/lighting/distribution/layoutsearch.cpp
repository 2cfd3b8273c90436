#include "layoutsearch.h"

#include "shell/core/Numeric.h"

#include <algorithm>
#include <cmath>

namespace Distribution {

std::vector<int> SourcesHit(const std::vector<SourceRecord>& src, int n1, int n2, double kr1, double kr2,
                            double kdr1, double kdr2, double x, double y, const ClickTest& test)
{
    std::vector<int> out;
    std::vector<bool> seen(src.size(), false);
    const int copies1 = static_cast<int>(std::min(kr1, 1000.0)),
              copies2 = static_cast<int>(std::min(kr2, 1000.0));
    for (int r1 = 1; r1 <= copies1; ++r1)
        for (int r2 = 1; r2 <= copies2; ++r2) {
            const double offX = RampShift(r1, kr1, kdr1), offY = RampShift(r2, kr2, kdr2);
            for (int i = 1; i <= n1; ++i)
                for (int j = 1; j <= n2; ++j) {
                    const int k = SourceIndex(i, j, n1);
                    if (k >= static_cast<int>(src.size()) || seen[k])
                        continue;
                    const bool alongX = test.anyX || std::abs(x - (src[k].X + offX)) < test.halfX;
                    const bool alongY = test.anyY || std::abs(y - (src[k].Y + offY)) < test.halfY;
                    if (alongX && alongY) {
                        seen[k] = true;
                        out.push_back(k);
                    }
                }
        }
    return out;
}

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
    g.usableLength = Max(1.0, kl1 - 2 * g.margin);
    g.usableWidth = Max(1.0, kl2 - 2 * g.margin);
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
    return Int(10 * usable / (count - 1) + 0.5) / 10;
}

double FittedHeight(double kl1, double kl2, double kn1, double kn2, double ka0)
{
    return Int(Max(kl1 / kn1, kl2 / kn2) / 2 / std::tan(ka0 * Pi5 / 360) + 0.5);
}

int AutoColour(int i, int j)
{
    static const int cycle[4] = {1, 2, 1, 3};
    return cycle[((i + j - 2) % 4 + 4) % 4];
}

RampFit FitRamps(double A, double B, double C, double D, double E, double F, double G)
{
    RampFit out;
    if (C < 2)
        return out;
    double s = std::abs((A - F - (B - (G + (D - 1) * E))) / (C - 1));
    if (s > A - (C - 1) * (s + F) + F)
        s = A / C;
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
    const double D = 4 * (dx + dy) * (dx + dy) - 12.56636 * (dx * dy - area);
    double r = 0;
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
    e.xmin = cx + kl1 * 10 / 2;
    e.xmax = 0;
    e.ymin = cy + kl2 * 10 / 2;
    e.ymax = 0;
    const int copies1 = static_cast<int>(std::min(kr1, 1000.0)),
              copies2 = static_cast<int>(std::min(kr2, 1000.0));
    const int count = std::min<int>(n1 * n2, static_cast<int>(src.size()) - 1);
    for (int i = 1; i <= copies1; ++i)
        for (int j = 1; j <= copies2; ++j) {
            const double dx = RampShift(i, kr1, kdr1), dy = RampShift(j, kr2, kdr2);
            for (int k = 1; k <= count; ++k) {
                const SourceRecord& s = src[k];
                if (s.Colour == 0)
                    continue;
                double x = s.X, y = s.Y;
                if (pivot) {
                    x = s.Y - cy + cx;
                    y = s.X - cx + cy;
                }
                e.xmin = std::min(e.xmin, x + dx);
                e.xmax = std::max(e.xmax, x + dx);
                e.ymin = std::min(e.ymin, y + dy);
                e.ymax = std::max(e.ymax, y + dy);
                e.rmax = Max(e.rmax, std::tan(s.Angle * Pi5 / 360) * heightMm);
            }
        }
    return e;
}

std::optional<double> OptimalAngle(double dx, double dy, double area, double heightMm)
{
    const double D = 4 * (dx + dy) * (dx + dy) - 12.56636 * (dx * dy - area);
    if (!(D >= 0) || heightMm <= 0)
        return std::nullopt;
    const double r = (std::sqrt(D) - 2 * (dx + dy)) / 2 / Pi5;
    if (r < 0)
        return std::nullopt;
    const double whole = static_cast<double>(NearestShort(r));
    return std::atan(whole / heightMm) * 360 / Pi5;
}

} // namespace Distribution
