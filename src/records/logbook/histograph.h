#pragma once

// The arithmetic of the history graph: the window of whole months that ends the day after the
// newest record, the rounding of the value axis to steps of 1, 2 or 5 times a power of ten, and
// the least-squares trend with its text per day.

#include <QDate>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <vector>

namespace Logbook {

struct HistoryWindow {
    QDate start; // HistoStart
    QDate end;   // HistoEnd: the day after the newest record
    int months = 1;
    int labelStep = 1; // months between date labels
    int labels = 1;    // intervals between date labels (T)
    int grid = 4;      // intervals between vertical grid lines (G)
};
// The window for the newest record's date and the chosen first month (year, month).
HistoryWindow WindowFor(const QDate& newest, int year, int month);

struct AxisRange {
    double min = 0, max = 0.001;
    double divisions = 10;
};
// Rounds the range to a step of 1, 2, 5 or 10 times a power of ten (never below 0.01); n = 0 lets
// it choose the number of divisions, any other n keeps n where it can.
void AxisSteps(AxisRange& axis, double n);

// A date of the graph's axis as the keeper reads it, and the moment of the point under the mouse: in
// French whatever the system's language ("14/11/2026", "14/11/2026 19:05").
QString ChartDateText(const QDate& date);
QString ChartDateText(const QDateTime& when);

// The slope per day as the caption shows it: " +0.012/j", " - 2.5/j"; empty at or below 1e-6.
QString SlopeText(double perDay);

// The least-squares line y = a + b·x through n points given by their sums; false when the points
// give no line (fewer than two, or all at one x).
bool LeastSquares(double n, double sx, double sy, double sxy, double sxx, double& a, double& b);

// The point of the curve nearest to the mouse's x: xs holds the points' x, newest (largest) first;
// the result indexes xs (0 for the newest). -1 for no point.
int NearestPoint(const std::vector<int>& xs, double mouseX);

// The image name under which the history graph of a first parameter is published ("" for none).
QString HistoryImageName(int firstParameter);
// The save's report on the history graphs published (their image names): the paragraph that tells the
// keeper the ending of each one's link, for those that reached the server only ("" for none).
QString HistoryImagesReport(const QStringList& published);

} // namespace Logbook

namespace Logbook {

// The Redox and pH diagram: one unit per pH across (7.8 at 0.05, 8.5 at 0.75 of a width of 0.775)
// and one per millivolt down (100 mV at 525, 600 mV at 25 of a height of 575).
inline double RedoxX(double pH, double scaleWidth)
{
    return 0.05 + (scaleWidth - 0.075) * (pH - 7.8) / 0.7;
}
inline double RedoxY(double mV, double scaleHeight)
{
    return (scaleHeight - 50) - (mV - 100);
}
// The potential of an rH2 at a pH, with the band constants 30 and 200.
inline double IsoPotential(double rh, double pH)
{
    return (rh - 2 * pH) * 30 - 200;
}
// The band of the diagram between the rH2 `low` and `high` over its pH 7.8 to 8.5, as the outline
// of one area in user units. Potentials are straight in the pH, so four corners draw it exactly;
// filled as an area, it has no gaps between strokes on a scaled desktop.
inline std::vector<QPointF> RedoxBand(double low, double high, double scaleWidth, double scaleHeight)
{
    const auto at = [&](double rh, double pH) {
        return QPointF(RedoxX(pH, scaleWidth), RedoxY(IsoPotential(rh, pH), scaleHeight));
    };
    return {at(low, 7.8), at(low, 8.5), at(high, 8.5), at(high, 7.8)};
}

} // namespace Logbook
