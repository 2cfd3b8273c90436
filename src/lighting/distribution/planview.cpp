#include "planview.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace Distribution {

QRgb SourceColour(int colourClass)
{
    switch (colourClass) {
    case 1: return qRgb(230, 240, 255);
    case 2: return qRgb(0, 96, 255);
    case 3: return qRgb(45, 0, 255);
    default: return qRgb(0, 0, 0);
    }
}

std::vector<PlanBox> TankPlan(const PlanInputs& in)
{
    std::vector<PlanBox> out;
    const double cx = in.cx, cy = in.cy, L = in.L, W = in.W, g = in.glass;
    out.push_back({cx - L / 2, cy - W / 2, cx + L / 2, cy + W / 2, GlassColour, true});
    out.push_back({cx - L / 2 + g, cy - W / 2 + g, cx + L / 2 - g, cy + W / 2 - g, WaterColour, true});
    if (in.belt1 != 0) {
        const double b1 = in.belt1 * 10;
        out.push_back(
            {cx - L / 2 + g, cy - W / 2 + g, cx - L / 2 + g + b1, cy + W / 2 - g, BeltColour, true});
        out.push_back(
            {cx + L / 2 - g, cy - W / 2 + g, cx + L / 2 - g - b1, cy + W / 2 - g, BeltColour, true});
    }
    if (in.belt2 != 0) {
        const double b2 = in.belt2 * 10;
        out.push_back(
            {cx - L / 2 + g, cy - W / 2 + g, cx + L / 2 - g, cy - W / 2 + g + b2, BeltColour, true});
        out.push_back(
            {cx - L / 2 + g, cy + W / 2 - g, cx + L / 2 - g, cy + W / 2 - g - b2, BeltColour, true});
    }
    const double sN = in.strutN;
    if (sN > 0) {
        const double sW = in.strutW * 10, sD = in.strutD * 10;
        // A count typed far beyond any tank is drawn as far as the struts could still be seen.
        for (int i = 1; i <= sN && i <= 10000; ++i) {
            const double xs = cx - (sN - 1) * (sW / 2 + sD / 2) + (i - 1) * (sD + sW);
            out.push_back({xs - sW / 2, cy - W / 2 + g, xs + sW / 2, cy + W / 2 - g, BeltColour, true});
            out.push_back({xs - sW / 2, cy - W / 2 + g, xs + sW / 2, cy + W / 2 - g, qRgb(0, 0, 0), false});
        }
    }
    const double o1 = in.surv1 * 10, o2 = in.surv2 * 10;
    if (in.survPos != 0 && o1 != 0 && o2 != 0) {
        double p1 = 0, q1 = cy - W / 2;
        switch (in.survPos) {
        case 1:
            p1 = cx - L / 2;
            if (o1 < 0)
                p1 = p1 + o1 + g;
            break;
        case 2: p1 = cx - std::abs(o1) / 2; break;
        default:
            p1 = cx + L / 2 - o1;
            if (o1 < 0)
                p1 = p1 + o1 - g;
            break;
        }
        if (o2 < 0)
            q1 = q1 + o2 + g;
        const double p2 = p1 + std::abs(o1), q2 = q1 + std::abs(o2);
        out.push_back({p1, q1, p2, q2, GlassColour, true});
        out.push_back({p1 + g, q1 + g, p2 - g, q2 - g, WaterColour, true});
    }
    return out;
}

PlanDrawing LayOutPlan(const PlanInputs& in)
{
    PlanDrawing out;
    out.tank = TankPlan(in);
    const std::vector<SourceRecord>& src = *in.src;
    const int count = std::min<int>(in.n1 * in.n2, static_cast<int>(src.size()) - 1);
    const double cx = in.cx, cy = in.cy, Y = in.Y;
    const double sx = in.scaleX, sy = in.scaleY;
    // The copies a ramp count typed far too large would ask for cannot be drawn anyway.
    const int kr1 = static_cast<int>(std::min(in.kr1, 1000.0));
    const int kr2 = static_cast<int>(std::min(in.kr2, 1000.0));

    int copy = 0;
    for (int i = 1; i <= kr1; ++i)
        for (int j = 1; j <= kr2; ++j, ++copy) {
            const double u = RampShift(i, in.kr1, in.kdr1), v = RampShift(j, in.kr2, in.kdr2);
            if (in.split == 0) {
                for (int c = 1; c <= 3; ++c)
                    for (int k = 1; k <= count; ++k) {
                        const SourceRecord& s = src[k];
                        if (s.Colour != c || s.Angle <= 0)
                            continue;
                        const double r = SpotRadius(Y, s.Angle);
                        double px = s.X, py = s.Y;
                        if (in.pivot) {
                            px = s.Y - cy + cx;
                            py = s.X - cx + cy;
                        }
                        out.spots.push_back({Nearest((px - r + u) * sx), Nearest((py - r + v) * sy),
                                             Nearest((px + r + u) * sx), Nearest((py + r + v) * sy), c, true,
                                             copy, k});
                    }
            } else {
                const double r1 = SpotRadius(Y, in.ka1), r2 = SpotRadius(Y, in.ka2);
                const int last = in.split == 1 ? in.n2 : in.n1;
                for (int k = 1; k <= last && k <= count; ++k) {
                    const SourceRecord& s = src[k];
                    if (s.Colour == 0)
                        continue;
                    if (in.split == 1)
                        out.spots.push_back({Nearest((src[1].X + u - in.kw1 * 10 / 2 - r1) * sx),
                                             Nearest((s.Y + v - r2) * sy),
                                             Nearest((src[1].X + u + in.kw1 * 10 / 2 + r1) * sx),
                                             Nearest((s.Y + v + r2) * sy), s.Colour, false, copy, k});
                    else
                        out.spots.push_back({Nearest((s.X + u - r1) * sx),
                                             Nearest((src[1].Y + v - in.kw2 * 10 / 2 - r2) * sy),
                                             Nearest((s.X + u + r1) * sx),
                                             Nearest((src[1].Y + v + in.kw2 * 10 / 2 + r2) * sy), s.Colour,
                                             false, copy, k});
                }
            }
        }

    out.spotXmin = cx + in.L / 2;
    out.spotXmax = 0;
    out.spotYmin = cy + in.W / 2;
    out.spotYmax = 0;
    out.rmax = 0;
    copy = 0;
    for (int i = 1; i <= kr1; ++i)
        for (int j = 1; j <= kr2; ++j, ++copy) {
            const double u = RampShift(i, in.kr1, in.kdr1), v = RampShift(j, in.kr2, in.kdr2);
            if (in.split == 0) {
                for (int k = 1; k <= count; ++k) {
                    const SourceRecord& s = src[k];
                    double px = s.X, py = s.Y;
                    if (in.pivot) {
                        px = s.Y - cy + cx;
                        py = s.X - cx + cy;
                    }
                    const double r = SpotRadius(Y, s.Angle);
                    out.markers.push_back({px + u, py + v, s.Colour, s.Angle, r, copy});
                    if (s.Colour == 0)
                        continue;
                    out.spotXmin = std::min(out.spotXmin, px + u);
                    out.spotXmax = std::max(out.spotXmax, px + u);
                    out.spotYmin = std::min(out.spotYmin, py + v);
                    out.spotYmax = std::max(out.spotYmax, py + v);
                    if (r > out.rmax)
                        out.rmax = r;
                }
            } else {
                const int last = in.split == 1 ? in.n2 : in.n1;
                for (int k = 1; k <= last && k <= count; ++k) {
                    const SourceRecord& s = src[k];
                    PlanBar b;
                    if (in.split == 1)
                        b = {Nearest(src[1].X + u - in.kw1 * 10 / 2),
                             Nearest(s.Y + v - 8),
                             Nearest(src[1].X + u + in.kw1 * 10 / 2),
                             Nearest(s.Y + v + 8),
                             s.Colour,
                             copy};
                    else
                        b = {Nearest(s.X + u - 8),
                             Nearest(src[1].Y + v - in.kw2 * 10 / 2),
                             Nearest(s.X + u + 8),
                             Nearest(src[1].Y + v + in.kw2 * 10 / 2),
                             s.Colour,
                             copy};
                    out.bars.push_back(b);
                    out.spotXmin = std::min<double>(out.spotXmin, b.x1);
                    out.spotXmax = std::max<double>(out.spotXmax, b.x2);
                    out.spotYmin = std::min<double>(out.spotYmin, b.y1);
                    out.spotYmax = std::max<double>(out.spotYmax, b.y2);
                    const double r = SpotRadius(Y, s.Angle);
                    if (r > out.rmax)
                        out.rmax = r;
                }
            }
        }
    return out;
}

Coverage ComputeCoverage(double dx, double dy, double rmax, double L, double W)
{
    Coverage c;
    c.litArea = ((dx + 2 * rmax) * (dy + 2 * rmax) - 0.85841 * rmax * rmax) / 1e6;
    c.tankArea = L * W / 1e6;
    const double side = std::sqrt(Pi5) * rmax;
    const double Lx = dx + side, Ly = dy + side;
    const double ex = Max(0.0, (Lx - L) / 2), ey = Max(0.0, (Ly - W) / 2);
    const double hx = (dx + Lx) / 2, hy = (dy + Ly) / 2;
    // A lit area of nothing (one source with no beam) has no flux to lose.
    c.lostFraction = hx * hy != 0 ? (hx * ey + hy * ex) / (2 * hx * hy) : 0;
    c.ratio = c.tankArea != 0 ? c.litArea / c.tankArea : 0;
    c.inBand = c.ratio >= 0.75 && c.ratio <= 1.25;
    return c;
}

} // namespace Distribution

namespace Distribution {
QString DrawingRefusal(double kl1, double kl2, double kh, double kv, double ks, double ke, double ki)
{
    if (kl1 < 10 || kl2 < 10)
        return QStringLiteral("La longueur ou la largeur ne peut pas être inférieure à 10");
    if (kl1 > 1000 || kl2 > 1000)
        return QStringLiteral("La longueur ou la largeur ne peut pas être supérieure à 1000");
    if (kh - kv - ks < ke)
        return QStringLiteral(
                   "Le niveau d'eau ne peut pas être supérieur à la hauteur interne de l'dudidure : "
                   "hauteur d'eau max =") +
               Str(kh - kv - ks) + QStringLiteral("cm.");
    if (ki < 1.38 || ki > 1.89)
        return QStringLiteral("L'indice de réfraction du verre est compris entre 1.38 et 1.89");
    return {};
}
} // namespace Distribution
