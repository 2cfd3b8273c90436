/*
 * Traces the light of one source through a tank section and turns it into polygons to fill.
 * BeamOfSource has EdgeRayOf follow each side of the beam, and EdgeRayOf asks LimitRayOf for the
 * ray that bounds total reflection in the side glass. The two lists of vertices are joined into
 * one outline, rounded to pixels, and used again for the light mirrored upward by the surface. Ray
 * angles in air and water are radians from the vertical, negative to the left. EdgeSourcesOf and
 * SectionOverlap stand apart from this path.
 */
#include "sectionbeams.h"

#include "sourcegrid.h"

#include "shell/core/Numeric.h"

#include <algorithm>
#include <cmath>

namespace Distribution {

namespace {

// The arc sine of a ratio that the optics keep within ±1, held there when rounding steps over.
double Asin(double v)
{
    return std::asin(std::clamp(v, -1.0, 1.0));
}

int Whole(double v)
{
    return static_cast<int>(Nearest(v));
}

struct Builder {
    const SectionGeometry& g;
    std::vector<QPoint>& out;
    void Add(double x, double h) { out.emplace_back(Whole(g.cx + x), Whole(g.y0 - h)); }
    void AddAtY(double x, double pictureY) { out.emplace_back(Whole(g.cx + x), Whole(pictureY)); }
};

QPoint ToPixels(const SectionGeometry& g, QPoint p)
{
    return {Whole(p.x() * g.psx), Whole(p.y() * g.psy)};
}

} // namespace

double SurfaceReflectance()
{
    // This is ((n − 1) / (n + 1))², the reflectance at normal incidence, about 0.021. The figures
    // are written out, so a change to WaterIndex must be repeated here.
    return 0.3388 * 0.3388 / (2.3388 * 2.3388);
}

LimitRay LimitRayOf(const SectionGeometry& g, double xs, int s)
{
    LimitRay r;
    const double H = g.H;
    // Worked backwards from the outer glass face. With nG 1.5 the critical angle is 41.8°, which
    // gives 41.7° from the vertical in the water and 62.9° in the air. nG cancels out of the water
    // angle, so EdgeRayOf can recompute it from WaterIndex alone.
    const double thetaC = Asin(1 / g.nG);
    const double gl = HalfPi5 - thetaC;
    const double thetaWL = Asin((g.nG / WaterIndex) * std::sin(HalfPi5 - gl));
    const double wL = s * (HalfPi5 - thetaWL);
    const double aL = Asin(WaterIndex * std::sin(wL));
    r.xL = xs + H * std::tan(aL);
    const double Xw = g.L / 2 - g.V - g.S;
    if (std::abs(r.xL) > Xw) {
        r.xE = s * g.scaleWidth / 2;
        r.hE = H - (r.xE - xs) / std::tan(aL);
        r.x1 = s * Xw;
        r.h1 = H - (r.x1 - xs) / std::tan(aL);
        const double freeboard = g.tankH - g.V - g.S - g.E;
        if (r.h1 > freeboard)
            r.h1 = freeboard;
    } else {
        r.xE = 0;
        r.x1 = s * Xw;
        r.h1 = (r.xL - r.x1) / std::tan(wL);
    }
    // The ray reaches the bottom before the glass, so the later points all collapse onto that
    // spot.
    if (-r.h1 > g.E) {
        r.h1 = -g.E;
        r.x1 = r.xL + g.E * std::tan(wL);
        r.x2 = r.x3 = r.x4 = r.x5 = r.x1;
        r.h2 = r.h3 = r.h4 = r.h5 = r.h1;
        return r;
    }
    r.x2 = r.x1 + s * g.V;
    r.h2 = r.h1 - g.V / std::tan(gl);
    r.x3 = r.x1;
    // Reflection at the outer face mirrors the path, so crossing the glass again costs the same
    // drop as the first time: h1 −100 and h2 −109 give h3 −118.
    r.h3 = 2 * r.h2 - r.h1;
    if (r.h3 < 0) {
        r.h5 = -g.E;
        r.x5 = r.x3 - (r.h3 + g.E) * std::tan(wL);
        r.x4 = (r.x5 + r.x3) / 2;
        r.h4 = (r.h5 + r.h3) / 2;
    } else {
        r.h4 = 0;
        r.x4 = r.x3;
        r.h5 = -g.E;
        r.x5 = r.x4 + (r.h5 - r.h4) * std::tan(wL);
    }
    return r;
}

EdgeRay EdgeRayOf(const SectionGeometry& g, double xs, double e)
{
    EdgeRay r;
    r.s = e < 0 ? -1 : 1;
    r.xs = xs;
    const int s = r.s;
    const double H = g.H, L = g.L, E = g.E, V = g.V;
    r.limit = LimitRayOf(g, xs, s);
    const LimitRay& lim = r.limit;
    // A vertical ray would make later divisions by a tangent divide by zero, so it is tilted by a
    // negligible amount, here and again after refraction.
    if (e == 0)
        e = 0.001;
    r.thetaA = Pi5 * e / 180;
    double thetaW = Asin(std::sin(r.thetaA) / WaterIndex);
    if (thetaW == 0)
        thetaW = 0.001;
    // The glass stands upright, so its normal is horizontal and the angle of incidence is the
    // complement of thetaW; hence the cosine in Snell's law.
    const double thetaG = Asin(std::cos(thetaW) * WaterIndex / g.nG);
    const double gE = HalfPi5 - thetaG;
    // Example: an edge at 30° meets the outer face at 55.9°, beyond the critical 41.8°, and is
    // totally reflected. One at 70° gets through and leaves at about 17.5° from the vertical.
    if (gE < HalfPi5 - Asin(1 / g.nG))
        r.glassExit = 0;
    else
        r.glassExit = HalfPi5 - Asin(std::sin(thetaG) * g.nG);

    Builder b{g, r.vertices};
    b.Add(xs, H);
    r.xS = xs + H * std::tan(r.thetaA);
    b.Add(r.xS, 0);
    const double bottomOuter = g.y0 + E + V + g.S, bottomInner = g.y0 + E;
    double hO = 0, hG = 0;
    // The ray passes beyond the tank's end without touching the water. hO and hG keep their 0 in
    // this branch, which is why the triangle below tests entersWater before using them.
    if (std::abs(r.xS) > L / 2) {
        const double xE = s * g.scaleWidth / 2;
        const double hE = H - H * (xE - xs) / (r.xS - xs);
        if (g.y0 - hE < g.scaleHeight) {
            b.Add(xE, hE);
            // The line from the source through the water's outer corner, prolonged to the
            // picture's side: it separates the light passing outside from the light falling on the
            // tank.
            b.Add(xE, H * (1 - (xE - xs) / (s * L / 2 - xs)));
            b.Add(s * L / 2, 0);
            if (r.glassExit > 0) {
                b.Add(xE, lim.h2 - std::abs(xE - lim.x2) / std::tan(r.glassExit));
                b.AddAtY(xE, g.scaleHeight);
            }
            b.AddAtY(s * L / 2, g.scaleHeight);
            b.AddAtY(s * L / 2, bottomOuter);
            b.AddAtY(s * (L / 2 - V), bottomInner);
        }
    } else {
        r.entersWater = true;
        const double xB = r.xS + E * std::tan(thetaW);
        if (std::abs(xB) < L / 2 - V) {
            b.Add(xB, -E);
        } else {
            const double xG = s * (L / 2 - V);
            hG = (r.xS - xG) / std::tan(thetaW);
            b.Add(xG, hG);
            const double xO = xG + s * V;
            hO = hG - V / std::tan(gE);
            b.Add(xO, hO);
            if (r.glassExit > 0 && hO > lim.h2) {
                const double xE = s * g.scaleWidth / 2;
                const double hX = hO - std::abs(xE - xO) / std::tan(r.glassExit);
                if (hX > g.y0 - g.scaleHeight) {
                    b.Add(xE, hX);
                    b.AddAtY(xE, g.scaleHeight);
                } else {
                    // The ray leaves through the bottom of the picture before reaching its side,
                    // so x is interpolated between the glass and the side at that height.
                    b.AddAtY(xO + (xE - xO) * (hO - (g.y0 - g.scaleHeight)) / (hO - hX), g.scaleHeight);
                }
                b.AddAtY(s * L / 2, g.scaleHeight);
            }
            b.AddAtY(s * L / 2, bottomOuter);
            b.AddAtY(s * (L / 2 - V), bottomInner);
        }
    }

    // Same two cases as above in which the ray does not end on the bottom inside the glass; keep
    // the conditions in step.
    if (std::abs(r.xS) > L / 2 || std::abs(r.xS + E * std::tan(thetaW)) > L / 2 - V) {
        r.hasTriangle = true;
        const double xW = s * (L / 2 - V);
        // Back from the outer face of the glass; never above where the limit ray comes back.
        const double wL = s * (HalfPi5 - Asin(1 / WaterIndex));
        // The triangle starts where the limit ray comes back. If the edge ray itself returns
        // lower, its own height and water angle replace those of the limit ray.
        double hR = lim.h3, wAngle = wL;
        if (r.entersWater && 2 * hO - hG < lim.h3) {
            hR = 2 * hO - hG;
            wAngle = thetaW;
        }
        r.p0 = QPoint(Whole(g.cx + xW), Whole(g.y0 - hR));
        r.p1 = QPoint(Whole(g.cx + xW), Whole(g.y0 + E));
        r.p2 = QPoint(Whole(g.cx + xW - (hR + E) * std::tan(wAngle)), Whole(g.y0 + E));
    }
    return r;
}

SourceBeam BeamOfSource(const SectionGeometry& g, double xsLeft, double xsRight, double angleDeg,
                        bool distributedHere)
{
    SourceBeam out;
    out.edges[0] = EdgeRayOf(g, xsLeft, -angleDeg / 2);
    out.edges[1] = EdgeRayOf(g, xsRight, angleDeg / 2);
    out.sourceYPixels = Whole(g.psy * (g.y0 - g.H));
    for (const EdgeRay& e : out.edges)
        if (e.hasTriangle)
            out.triangles.push_back(QPolygon({ToPixels(g, e.p0), ToPixels(g, e.p1), ToPixels(g, e.p2)}));

    // Down the left edge, then back up the right one.
    std::vector<QPoint> v = out.edges[0].vertices;
    const std::vector<QPoint>& right = out.edges[1].vertices;
    v.insert(v.end(), right.rbegin(), right.rend());
    out.outline = v;
    // The right edge ends at the source again: a point source leaves it out, a luminaire spread along
    // the section keeps its right end.
    int count = static_cast<int>(v.size()) - 1;
    if (distributedHere)
        ++count;
    count = std::clamp(count, 0, static_cast<int>(v.size()));
    QPolygon pixels;
    for (int k = 0; k < count; ++k)
        pixels << ToPixels(g, v[k]);
    out.beam = pixels;

    // The surface reflection, built on the beam's pixels when the source stands above the water.
    if (v.size() >= 2 && v[1].y() != v[0].y()) {
        // Brings count back to the index of the right-hand source in both cases, so that B[count −
        // 1] is where the right edge meets the surface.
        if (distributedHere)
            --count;
        if (count >= 2 && count < pixels.size() + 1) {
            std::vector<QPoint> B(pixels.begin(), pixels.end());
            B.resize(std::max<std::size_t>(B.size(), 5));
            const QPoint src = distributedHere ? ToPixels(g, v[count]) : B[0];
            const QPoint last = B[count - 1];
            const QPoint first = B[1];
            const int x3 = std::min(Whole(g.psx * (g.cx + g.L / 2)), last.x());
            const int x4 = std::max(Whole(g.psx * (g.cx - g.L / 2)), first.x());
            // Tested again in pixels, because a small scale can round two different heights to one
            // row and the divisions below would then be by zero.
            if (last.y() != B[0].y() && first.y() != src.y()) {
                // The mirrored ray keeps its slope up to row 0: a source at (100, 50) and a
                // surface point at (130, 100) give 130 + 30 · 100 / 50 = 190.
                const int x2 =
                    Whole(x3 + static_cast<double>(x3 - B[0].x()) * last.y() / (last.y() - B[0].y()));
                const int x1 =
                    Whole(x4 + static_cast<double>(x4 - src.x()) * first.y() / (first.y() - src.y()));
                out.surface =
                    QPolygon({QPoint(x4, first.y()), QPoint(x1, 0), QPoint(x2, 0), QPoint(x3, last.y())});
            }
        }
    }
    return out;
}

EdgeSources EdgeSourcesOf(int section, bool pivot, int n1, int n2, bool spreadHere, double off,
                          double luminaireMm, double planX, double planY, double planCx, double planCy)
{
    const int ni = section == 1 ? n1 : n2, nj = section == 1 ? n2 : n1;
    const bool aligned = (nj == 1 && pivot) || (ni == 1 && !pivot);
    if (aligned) {
        if (spreadHere)
            return {off - luminaireMm / 2, off + luminaireMm / 2};
        return {off, off};
    }
    // Unturned, section 1 reads x and section 2 reads y; turning the ramps swaps them.
    const bool byY = (section == 1) == pivot;
    const double xs = byY ? off + (planY - planCy - 2) : off + (planX - planCx - 2);
    return {xs, xs};
}

double SectionOverlap(const OverlapInputs& in, const std::vector<int>& colours)
{
    const int ni = in.section == 1 ? in.n1 : in.n2;
    const int nj = in.section == 1 ? in.n2 : in.n1;
    const int total = in.n1 * in.n2;
    double r = 0;
    for (int k = 1; k <= ni; ++k) {
        double sum = 0;
        for (int m = 1; m <= nj; ++m) {
            const int idx = k + (m - 1) * ni;
            if (idx <= total && idx < static_cast<int>(colours.size()) && colours[idx] != 0)
                sum += in.rampsAcross;
        }
        r = std::max(r, sum);
    }
    // With no source lit, r stays 0 and is returned as such; the floor of 1 applies only inside
    // the inner branch.
    if (r > 0) {
        const double q = in.litCount / r;
        // Spot diameter at half the water depth, along straight lines without refraction: H 200, E
        // 400 and 90° give 800 mm.
        const double spot = 2 * (in.H + in.E / 2) * std::tan(in.meanAngle / 2 * Pi5 / 180);
        if (spot > 0 && in.spacing > 0 && in.spacing < spot) {
            // Example: r 2 and litCount 10 give q 5; a spot of 800 mm over an extent of 100 cm
            // gives 4, so the result is 8. Capping at q keeps the product from exceeding litCount.
            const double byExtent = in.extent > 0 ? spot * q / (in.extent * 10) : q;
            r = Max(1.0, Min(q, byExtent) * r);
        }
    }
    return r;
}

} // namespace Distribution
