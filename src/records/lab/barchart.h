#pragma once

// The layout of the analysis bar chart: every measured element as a bar of its deviation from its
// norm (macro-elements magnified ten times, the salinity measured in tolerances of the goal), with
// its value at the end of the bar, its symbol on top and its norm beside the zero line. Plain
// geometry in the chart's user scale (origin top left, y down); the window paints it.

#include "elementtable.h"

#include <QString>
#include <array>
#include <vector>

namespace Lab {

// Width in pixels of the frame painted along the chart's edges; the symbols stand below it.
constexpr int kChartFramePixels = 3;

struct ChartInput {
    double width = 0, height = 0;                // W and H, the picture's size in pixels
    std::array<QString, ElementCount + 1> dose;  // element fields 1 to 41
    std::array<QString, ElementCount + 1> norme; // norm boxes 1 to 39 (others empty)
    QString ppt, normeKHmax, objPPT, objTol;
    double salinity = 0;   // ComputedSalinity
    double normScale = 0;  // NormScale
    double textHeight = 8; // height of a line of the chart's font, in scale units
    QChar decimal = u'.';  // the regional decimal mark of the norm labels
};

struct ChartBar {
    int index = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // y1 is the zero line, y2 the bar's end
    int colour = 0;
};

struct ChartText {
    int index = 0;
    QString text;
    double cx = 0;  // centred on this x
    double top = 0; // top of the text
    int colour = 0;
    bool bold = false;
};

struct ChartLayout {
    double W = 0, H = 0, mx = 0, my = 0, SW = 0, SH = 0, step = 0, y0 = 0;
    std::vector<ChartBar> bars;
    std::vector<ChartText> values, symbols, norms;

    double Y(double percent) const { return SH - my - H / 2 - H * percent / 200; }
    const ChartBar* Bar(int index) const;
    const ChartText* Value(int index) const;
    const ChartText* Norm(int index) const;
    const ChartText* Symbol(int index) const;
};

// Bar height b (up positive) of one element: its deviation from the norm, ten times for the
// macro-elements, in tolerances of the goal for the salinity (index 0), held within ±H/2.
double BarHeight(int index, double value, double norm, double h, double objTol);
// "12k", "12", "0.9", "U" for "n.u."; the salinity with one decimal.
QString ValueLabel(int index, const QString& text, double value);
QString NormLabel(int index, double norm, QChar decimal);

ChartLayout LayoutBarChart(const ChartInput& in, const ElementTable& table);

} // namespace Lab
