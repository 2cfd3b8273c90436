#pragma once

// The beams of one light source in a tank section: refracted at the water surface, totally reflected
// or let through by the side glass, the light reflected back into the water by the glass and the
// light the surface reflects upward. Section units are millimetres; a point (x, h) lies x from the
// tank centre (right positive) and h above the water surface, and is drawn at X = cx + x, Y = y0 − h.
// Vertices are kept as whole section units, then turned into whole pixels (halves to even).

#include <QPoint>
#include <QPolygon>
#include <optional>
#include <vector>

namespace Distribution {

inline constexpr double WaterIndex = 1.3388;
inline constexpr double HalfPi5 = 1.570795;
// Share of the light the water surface reflects straight back: 0.3388² / 2.3388².
double SurfaceReflectance();

struct SectionGeometry {
    double cx = 0, y0 = 0;                  // tank centre across, water surface
    double scaleWidth = 0, scaleHeight = 0; // the picture, mm
    double L = 0;                           // tank length along the section, mm
    double E = 0, V = 0, S = 0;             // water, glass, sand, mm
    double tankH = 0;                       // tank height, mm
    double H = 0;                           // sources above the water, mm
    double nG = 1.5;                        // refractive index of the glass
    double psx = 1, psy = 1;                // pixels per mm
};

// The ray that, refracted at the surface, meets the side glass at the glass's critical angle.
struct LimitRay {
    double xL = 0;         // where it meets the surface
    double xE = 0, hE = 0; // where it leaves the picture's side (xE 0: it lands on the water inside)
    double x1 = 0, h1 = 0, x2 = 0, h2 = 0, x3 = 0, h3 = 0, x4 = 0, h4 = 0, x5 = 0, h5 = 0;
};
LimitRay LimitRayOf(const SectionGeometry& g, double xs, int s);

// One edge ray (half the beam angle to one side) of a source at xs.
struct EdgeRay {
    int s = 0;            // side, −1 or +1
    double xs = 0;        // the source
    double xS = 0;        // where it meets the surface
    double thetaA = 0;    // air angle from the vertical, radians
    double glassExit = 0; // angle after the outer glass face, 0 when totally reflected there
    LimitRay limit;
    std::vector<QPoint> vertices; // its part of the beam polygon, section units
    bool entersWater = false;     // |xS| ≤ L/2
    bool hasTriangle = false;     // light reflected back by the side glass
    QPoint p0, p1, p2;            // that triangle, section units
};
EdgeRay EdgeRayOf(const SectionGeometry& g, double xs, double edgeDeg);

// Everything one lit source contributes to a section.
struct SourceBeam {
    EdgeRay edges[2];                // left (−a/2), then right (+a/2)
    std::vector<QPoint> outline;     // the closed beam outline, section units (back to the source)
    QPolygon beam;                   // pixels
    std::vector<QPolygon> triangles; // pixels, light reflected by the side glass
    int sourceYPixels = 0;           // the source's y in pixels
    std::optional<QPolygon> surface; // pixels, the light the surface reflects upward
};
// `xsLeft`/`xsRight`: the two edges' sources (the ends of a luminaire spread along this section, else
// the same point); `distributedHere`: the sources are spread along this section. The angle must be
// above 0.
SourceBeam BeamOfSource(const SectionGeometry& g, double xsLeft, double xsRight, double angleDeg,
                        bool distributedHere);

// Where the two edge rays of a source start in section `section`, from the ramp axis `off`: a ramp
// with a single source along the section has it on the axis, and a luminaire spread along the
// section starts each edge at its own end (off ± half its length); otherwise the source's own place
// in the plan (x or y from the plan's centre, as the ramps are turned or not) counts.
struct EdgeSources {
    double left = 0, right = 0;
};
EdgeSources EdgeSourcesOf(int section, bool pivot, int n1, int n2, bool spreadHere, double off,
                          double luminaireMm, double planX, double planY, double planCx, double planCy);

// How many beams overlap in a section: the largest number of lit sources (times the ramps across)
// behind one another, lowered when neighbouring spots overlap along the section. Below 1 counts as 1.
struct OverlapInputs {
    int section = 1;
    int n1 = 0, n2 = 0;
    double rampsAcross = 1;
    double litCount = 0, meanAngle = 0;
    double H = 0, E = 0; // mm
    double spacing = 0;  // sources along the section, mm
    double extent = 0;   // luminaire along the section, cm
};
// `colours`: the colour of each source of the pattern, index 1 to n1·n2 (0 off).
double SectionOverlap(const OverlapInputs& in, const std::vector<int>& colours);

} // namespace Distribution
