#pragma once

// The colour of a light from its spectrum curve as digitised from a picture: 601 pixel columns from
// 400 to 700 nm (two per nanometre, the last alone at 700 nm), each with the height fraction of the
// curve, weighted by the colour-matching functions with an exponent of 0.85 on each term; then its
// chromaticity, a swatch colour, its point on the 372 × 418 chart and its colour temperature.
//
// Digitising: the marked rectangle of the picture is stretched onto a 600 × 400 working picture,
// and each column is read from the bottom up to the first pixel that looks like the background.

#include <QImage>
#include <QPointF>
#include <QRect>

namespace Spectrum {

constexpr int kColumns = 601;
constexpr QSize kWorkingSize(600, 400);

struct Sums {
    double X = 0, Y = 0, Z = 0;
    // Column i (0..600) with height fraction h (0..1).
    void AddColumn(int i, double h);
};

struct Result {
    bool valid = false; // false when the sums are zero
    double x = 0, y = 0, z = 0;
    int swatch = 0; // R + 256·G + 65536·B, the largest channel 255
    QPointF point;  // on the chart
    bool cctFound = false;
    double cct = 0;     // kelvin
    int roundedCct = 0; // to the nearest 100 K, halves upward
};
Result Finish(const Sums& sums);

// A colour temperature to the nearest 100 K, halves upward (6449.9 gives 6400, 6450 gives 6500).
int RoundToHundred(double kelvin);

// (x, y) on the 372 × 418 chart: axes crossing at (32, 376), 401 and 402 pixels per unit.
QPointF ChartPoint(double x, double y);

// The source rectangle of a drag from (x0, y0) at 400 nm on the axis to (x1, y1) at 700 nm level
// with the curve's top: it must go up and to the right, or there is nothing to digitise.
bool DragRectangle(int x0, int y0, int x1, int y1, QRect& source);

// The marked part of the picture stretched over the working picture.
QImage WorkingPicture(const QImage& shown, const QRect& source);

// The row where column i stops: from the bottom up, the first pixel at least 80 % of the background
// in all three channels, or row 0. Points outside the picture read white.
int ColumnStop(const QImage& working, int i, const int background[3]);
// The height fraction of a column that stopped at `row`.
inline double HeightFraction(int row, int height)
{
    return static_cast<double>(height - row) / height;
}

// The whole scan at once (tests and benchmark; the window shows it column by column).
Sums ScanColumns(const QImage& working, const int background[3]);

} // namespace Spectrum
