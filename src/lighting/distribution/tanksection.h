#pragma once

// The tank cut along its length (section 1) or across its width (section 2), in section millimetres:
// x to the right, y downwards from the picture's top; the tank centred across the picture and the
// drawing (tank or sources, whichever is taller) centred down it.

#include <QRgb>
#include <vector>

namespace Distribution {

inline constexpr QRgb SurfaceColour = 0xFF0000FF;
inline constexpr QRgb DimensionColour = 0xFF7F7FFF; // 127, 127, 255
inline constexpr QRgb SandColour = 0xFFF5DEB3;
inline constexpr QRgb OverflowInside = 0xFF884078; // 136, 64, 120

struct SectionInputs {
    double scaleWidth = 0, scaleHeight = 0; // the picture, mm
    double H = 0;                           // tank height, mm
    double Y = 0;                           // sources above the water, mm
    double L = 0;                           // tank length along the section, mm
    double E = 0, V = 0, S = 0;             // water, glass, sand, mm
};

struct SectionFrame {
    double cx = 0;  // tank centre across
    double M = 0;   // drawn height
    double y0 = 0;  // water surface
    double bot = 0; // bottom face of the tank
    double top = 0; // rim
    double a = 0;   // arrow-head size
};
SectionFrame FrameOfSection(const SectionInputs& in);

// Axes of `count` ramps `spacingCm` apart, as shifts from the centre in mm (none for a count below 1;
// at most 1000).
std::vector<double> RampAxes(double count, double spacingCm);

struct SectionBox {
    double x1, y1, x2, y2;
    QRgb colour;
};

// Sand, glass walls and bottom, belts and (section 1 only) struts, in drawing order.
std::vector<SectionBox> TankSectionBoxes(const SectionInputs& in, const SectionFrame& f, int index,
                                         double beltCm, double strutN, double strutWCm, double strutDCm);

// The overflow box: none unless a position is chosen and both sizes are non-zero. The glass box and
// its inside (one glass thickness in from the sides and the bottom, open at the top).
struct OverflowSection {
    bool drawn = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
OverflowSection OverflowOfSection(int index, int survPos, double centreX, double waterY, double L, double H,
                                  double surv1Cm, double surv2Cm, double E, double V, double S);

} // namespace Distribution
