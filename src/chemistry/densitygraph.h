#pragma once

// Where everything of the seawater window's density graph goes: specific gravity (left scale) and
// mass density (right scale) of the tank water from 20 to 30 °C. Kept apart from the drawing so that
// the scales and labels can be checked without a window.

#include <QString>
#include <QStringList>
#include <vector>

namespace DensityGraph {

// A round step for a scale: range / count raised to the next multiple of `unit` in its last decimal
// (unit 5 gives steps of 5 or 10, unit 1 any of 1 to 10). A range of 0 or less gives the step 1.
double ScaleStep(double range, double count, double unit);
// The largest multiple of the step not above `low`.
double ScaleBottom(double step, double low);

struct Scale {
    double step = 1;
    float ymin = 0; // kept in single precision like every figure of the graph
    float ymax = 1;
    int nsteps = 1;
    QStringList labels; // bottom to top

    bool operator==(const Scale&) const = default;
};

struct Layout {
    float plotWidth = 0, plotHeight = 0; // pixels: the box's size in twips / 15
    float marginX = 0, marginY = 0;
    float scaleWidth = 0, scaleHeight = 0; // the drawing's user scale
    float tmin = 20, tmax = 30;
    Scale gravity;
    Scale mass;
    QStringList temperatureLabels;      // 20 to 30, each with its sign place
    std::vector<float> horizontalLines; // offsets above the bottom axis, the first is the axis
    std::vector<float> verticalLines;   // offsets right of the left edge
    int blackVertical = 5;              // the 25 °C line
    QString salinityTitle;

    bool operator==(const Layout&) const = default;

    float X(double t) const { return marginX + plotWidth * float(t - tmin) / (tmax - tmin); }
    float Y(double v, const Scale& s) const
    {
        return scaleHeight - 2 * marginY - plotHeight * float((v - s.ymin) / (double(s.ymax) - s.ymin));
    }
};

// The graph for salinity s; boxText is the tank salinity box's text quoted in the title.
Layout LayOut(double salinity, const QString& boxText, int widthTwips, int heightTwips);

// The value a curve plots at temperature t: specific gravity or mass density.
double GravityAt(double salinity, double t);
double MassAt(double salinity, double t);

} // namespace DensityGraph
