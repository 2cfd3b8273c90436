#pragma once

// The figures of one colour given by its red, green and blue components (0 to 255, fractions
// allowed): its chromaticity and point on the 475 × 534 chart, its correlated colour temperature with
// a precision figure, its hue, saturation and lightness, and the name of its dominant hue.

#include <QPointF>
#include <array>

namespace Photo {

// Chromaticity (x, y) on the chart picture: x = 0 at column 41, y = 0 at row 486, 519 pixels per
// unit of x and 520 per unit of y.
QPointF ChartPoint(double x, double y);
// The corners of the sRGB triangle (red, green, blue) on the chart.
std::array<QPointF, 3> TriangleCorners();

struct ColourFigures {
    bool chromaticity = false;  // false for black: no light, no chromaticity
    double x = 0, y = 0, z = 0; // from RgbToChromaticity
    double xc = 0, yc = 0;      // x and y over x + y + z
    QPointF point;              // on the chart
    bool cctFound = false;      // 0 < T < 1e8
    double cct = 0;             // kelvin
    double precision = 0;       // |T(x + .002, y + .002) - T| / T, a fraction
    int h = 0, s = 0, l = 0;    // 0..239 scale, of the components to the nearest whole number
    double hue = 0;             // degrees, h × 360 / 240
    bool dominant = false;      // saturated enough (s >= 10) for a hue name
    int entry = 0;              // hue name entry
};

// The figures of (r, g, b), each 0..255. The caller checks the range.
ColourFigures ComputeColourFigures(double r, double g, double b);

} // namespace Photo
