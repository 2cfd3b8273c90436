#include "planview.h"

#include "shell/core/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

// A source's place on the plan before any ramp shift: turned ramps swap its offsets from the centre.
void PlaceOf(const SourceRecord& s, const PlanInputs& in, double& px, double& py)
{
    px = s.X;
    py = s.Y;
    if (in.pivot) {
        px = s.Y - in.cy + in.cx;
        py = s.X - in.cx + in.cy;
    }
}

// The copies of the ramp along one direction, and whether they all lie on one another.
struct Direction : RampCopies {
    bool stacked = false;
    double count = 0, spacingCm = 0;

    Direction(double typed, double spacing)
        : RampCopies(CopiesOfRamp(typed, spacing)), stacked(copies <= 1 || spacing == 0), count(typed),
          spacingCm(spacing)
    {
    }
    double Shift(int index) const { return RampShift(index, count, spacingCm); }
};

// The extent of the lit sources (distributed ones: of their bars, lit or off) over every copy, and the
// largest spot radius, from the pattern and the shifts of the outermost copies: a sum grows with each
// of its terms, so the smallest of the sums is the sum of the smallest terms.
void ExtentOfEveryCopy(const PlanInputs& in, int count, const Direction& d1, const Direction& d2,
                       PlanDrawing& out)
{
    const std::vector<SourceRecord>& src = *in.src;
    out.spotXmin = in.cx + in.L / 2;
    out.spotXmax = 0;
    out.spotYmin = in.cy + in.W / 2;
    out.spotYmax = 0;
    out.rmax = 0;
    if (d1.copies < 1 || d2.copies < 1)
        return;
    const double inf = std::numeric_limits<double>::infinity();
    if (in.split == 0) {
        double xmin = inf, xmax = -inf, ymin = inf, ymax = -inf;
        bool lit = false;
        for (int k = 1; k <= count; ++k) {
            const SourceRecord& s = src[k];
            if (s.Colour == 0)
                continue;
            double px = 0, py = 0;
            PlaceOf(s, in, px, py);
            lit = true;
            xmin = std::min(xmin, px);
            xmax = std::max(xmax, px);
            ymin = std::min(ymin, py);
            ymax = std::max(ymax, py);
            const double r = SpotRadius(in.Y, s.Angle);
            if (r > out.rmax)
                out.rmax = r;
        }
        if (!lit)
            return;
        out.spotXmin = std::min(out.spotXmin, xmin + d1.lowest);
        out.spotXmax = std::max(out.spotXmax, xmax + d1.highest);
        out.spotYmin = std::min(out.spotYmin, ymin + d2.lowest);
        out.spotYmax = std::max(out.spotYmax, ymax + d2.highest);
        return;
    }
    const int last = std::min(in.split == 1 ? in.n2 : in.n1, count);
    if (last < 1)
        return;
    double lo = inf, hi = -inf; // the sources' places along the ramp
    for (int k = 1; k <= last; ++k) {
        const SourceRecord& s = src[k];
        const double along = in.split == 1 ? s.Y : s.X;
        lo = std::min(lo, along);
        hi = std::max(hi, along);
        const double r = SpotRadius(in.Y, s.Angle);
        if (r > out.rmax)
            out.rmax = r;
    }
    double x1, x2, y1, y2;
    if (in.split == 1) {
        x1 = static_cast<double>(Nearest(src[1].X + d1.lowest - in.kw1 * 10 / 2));
        x2 = static_cast<double>(Nearest(src[1].X + d1.highest + in.kw1 * 10 / 2));
        y1 = static_cast<double>(Nearest(lo + d2.lowest - 8));
        y2 = static_cast<double>(Nearest(hi + d2.highest + 8));
    } else {
        x1 = static_cast<double>(Nearest(lo + d1.lowest - 8));
        x2 = static_cast<double>(Nearest(hi + d1.highest + 8));
        y1 = static_cast<double>(Nearest(src[1].Y + d2.lowest - in.kw2 * 10 / 2));
        y2 = static_cast<double>(Nearest(src[1].Y + d2.highest + in.kw2 * 10 / 2));
    }
    out.spotXmin = std::min(out.spotXmin, x1);
    out.spotXmax = std::max(out.spotXmax, x2);
    out.spotYmin = std::min(out.spotYmin, y1);
    out.spotYmax = std::max(out.spotYmax, y2);
}

// The box (mm, unshifted) that everything one copy draws stays within, and the items it draws.
struct CopyReach {
    double x1, y1, x2, y2;
    long long items = 0;
};

CopyReach ReachOfOneCopy(const PlanInputs& in, int count)
{
    const std::vector<SourceRecord>& src = *in.src;
    const double inf = std::numeric_limits<double>::infinity();
    CopyReach reach{inf, inf, -inf, -inf};
    const auto widen = [&](double x, double y, double rx, double ry) {
        reach.x1 = std::min(reach.x1, x - rx);
        reach.x2 = std::max(reach.x2, x + rx);
        reach.y1 = std::min(reach.y1, y - ry);
        reach.y2 = std::max(reach.y2, y + ry);
    };
    if (in.split == 0) {
        for (int k = 1; k <= count; ++k) {
            const SourceRecord& s = src[k];
            double px = 0, py = 0;
            PlaceOf(s, in, px, py);
            const double r = std::abs(SpotRadius(in.Y, s.Angle));
            widen(px, py, std::max(r, in.markHalfWidth), std::max(r, in.markHalfHeight));
            reach.items += 1 + (s.Colour >= 1 && s.Colour <= 3 && s.Angle > 0 ? 1 : 0);
        }
        return reach;
    }
    const double r1 = std::abs(SpotRadius(in.Y, in.ka1)), r2 = std::abs(SpotRadius(in.Y, in.ka2));
    const int last = std::min(in.split == 1 ? in.n2 : in.n1, count);
    for (int k = 1; k <= last; ++k) {
        const SourceRecord& s = src[k];
        if (in.split == 1)
            widen(src[1].X, s.Y, std::abs(in.kw1 * 10 / 2) + r1, std::max(r2, 8.0));
        else
            widen(s.X, src[1].Y, std::max(r1, 8.0), std::abs(in.kw2 * 10 / 2) + r2);
        reach.items += 1 + (s.Colour != 0 ? 1 : 0);
    }
    return reach;
}

// The copies along one direction whose things can show: [low, high] shifted must meet [0, view]
// (widened by a margin); without a picture, every copy. A shift that is not a number is kept, as the
// drawing would have kept it.
std::vector<int> CopiesThatShow(const Direction& d, double low, double high, double view, double margin)
{
    std::vector<int> out;
    for (int i = 1; i <= (d.stacked ? std::min(d.copies, 1) : d.copies); ++i) {
        const double shift = d.Shift(i);
        if (std::isinf(view) || (!(low + shift > view + margin) && !(high + shift < -margin)))
            out.push_back(i);
    }
    return out;
}

// `wanted` of the copies, spread evenly over them from the first to the last, in order.
std::vector<int> SpreadOver(const std::vector<int>& copies, std::size_t wanted)
{
    if (wanted >= copies.size())
        return copies;
    std::vector<int> out;
    if (wanted <= 1) {
        out.push_back(copies[copies.size() / 2]);
        return out;
    }
    for (std::size_t k = 0; k < wanted; ++k)
        out.push_back(copies[(k * (copies.size() - 1) + (wanted - 1) / 2) / (wanted - 1)]);
    return out;
}

// Lays out the spots, marks and bars of copy (i, j).
void LayOutCopy(const PlanInputs& in, int count, double u, double v, int copy, PlanDrawing& out)
{
    const std::vector<SourceRecord>& src = *in.src;
    const double sx = in.scaleX, sy = in.scaleY, Y = in.Y;
    if (in.split == 0) {
        for (int c = 1; c <= 3; ++c)
            for (int k = 1; k <= count; ++k) {
                const SourceRecord& s = src[k];
                if (s.Colour != c || s.Angle <= 0)
                    continue;
                const double r = SpotRadius(Y, s.Angle);
                double px = 0, py = 0;
                PlaceOf(s, in, px, py);
                out.spots.push_back({Nearest((px - r + u) * sx), Nearest((py - r + v) * sy),
                                     Nearest((px + r + u) * sx), Nearest((py + r + v) * sy), c, true, copy,
                                     k});
            }
        for (int k = 1; k <= count; ++k) {
            const SourceRecord& s = src[k];
            double px = 0, py = 0;
            PlaceOf(s, in, px, py);
            out.markers.push_back({px + u, py + v, s.Colour, s.Angle, SpotRadius(Y, s.Angle), copy});
        }
        return;
    }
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
            out.spots.push_back(
                {Nearest((s.X + u - r1) * sx), Nearest((src[1].Y + v - in.kw2 * 10 / 2 - r2) * sy),
                 Nearest((s.X + u + r1) * sx), Nearest((src[1].Y + v + in.kw2 * 10 / 2 + r2) * sy), s.Colour,
                 false, copy, k});
    }
    for (int k = 1; k <= last && k <= count; ++k) {
        const SourceRecord& s = src[k];
        if (in.split == 1)
            out.bars.push_back({Nearest(src[1].X + u - in.kw1 * 10 / 2), Nearest(s.Y + v - 8),
                                Nearest(src[1].X + u + in.kw1 * 10 / 2), Nearest(s.Y + v + 8), s.Colour,
                                copy});
        else
            out.bars.push_back({Nearest(s.X + u - 8), Nearest(src[1].Y + v - in.kw2 * 10 / 2),
                                Nearest(s.X + u + 8), Nearest(src[1].Y + v + in.kw2 * 10 / 2), s.Colour,
                                copy});
    }
}

} // namespace

PlanDrawing LayOutPlan(const PlanInputs& in)
{
    PlanDrawing out;
    out.tank = TankPlan(in);
    const int count = std::min<int>(in.n1 * in.n2, static_cast<int>(in.src->size()) - 1);
    const Direction d1(in.kr1, in.kdr1), d2(in.kr2, in.kdr2);
    ExtentOfEveryCopy(in, count, d1, d2, out);

    // Only the copies whose things can show are laid out: a few pixels of margin cover the rounding
    // of the spots to whole pixels.
    const CopyReach reach = ReachOfOneCopy(in, count);
    std::vector<int> along1 = CopiesThatShow(d1, reach.x1, reach.x2, in.viewWidth, 4 / in.scaleX);
    std::vector<int> along2 = CopiesThatShow(d2, reach.y1, reach.y2, in.viewHeight, 4 / in.scaleY);
    const auto shown = static_cast<long long>(along1.size()) * static_cast<long long>(along2.size());
    if (in.most > 0 && reach.items > 0 && shown * reach.items > in.most) {
        const long long room = std::max<long long>(1, in.most / reach.items);
        const double share = std::sqrt(static_cast<double>(room) * along1.size() / along2.size());
        const auto wanted1 = static_cast<std::size_t>(
            std::clamp<double>(std::floor(share), 1, std::min<double>(along1.size(), room)));
        const auto wanted2 = static_cast<std::size_t>(
            std::clamp<double>(room / static_cast<long long>(wanted1), 1, along2.size()));
        along1 = SpreadOver(along1, wanted1);
        along2 = SpreadOver(along2, wanted2);
    }
    // Ramps on one another along a direction draw the same copy again; in the drawing order (copies
    // along the length outside, across within) that is each copy again in a row, or the whole list
    // again.
    if (d2.stacked)
        out.copyRepeats = d2.copies;
    if (d1.stacked)
        out.listRepeats = d1.copies;
    if (d2.stacked && out.listRepeats > 1) {
        out.copyRepeats *= out.listRepeats;
        out.listRepeats = 1;
    }
    for (int i : along1)
        for (int j : along2)
            out.places.push_back({(i - 1) * std::max(1, d2.copies) + j - 1, d1.Shift(i), d2.Shift(j)});
    // The ramp drawn once serves every place, and every repeat, where the copies' things show within a
    // few pictures: its drawing is cut to what any place can bring into the picture.
    out.shared = in.split == 0 && in.shareFrom > 0 && reach.items >= in.shareFrom && !out.places.empty() &&
                 std::isfinite(in.viewWidth) && std::isfinite(in.viewHeight);
    if (out.shared) {
        const auto [lowU, highU] =
            std::minmax_element(out.places.begin(), out.places.end(),
                                [](const PlanPlace& a, const PlanPlace& b) { return a.u < b.u; });
        const auto [lowV, highV] =
            std::minmax_element(out.places.begin(), out.places.end(),
                                [](const PlanPlace& a, const PlanPlace& b) { return a.v < b.v; });
        const double across = std::min(reach.x2 - reach.x1, in.viewWidth + (highU->u - lowU->u));
        const double down = std::min(reach.y2 - reach.y1, in.viewHeight + (highV->v - lowV->v));
        out.shared = across * down <= 4 * in.viewWidth * in.viewHeight;
    }
    for (const PlanPlace& p : out.places) {
        if (out.shared) {
            LayOutCopy(in, count, 0, 0, p.copy, out);
            break;
        }
        LayOutCopy(in, count, p.u, p.v, p.copy, out);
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
