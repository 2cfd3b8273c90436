#pragma once

// The history bar chart: saved analyses compared element by element, one bar per analysis side by
// side in each element's slot, on a logarithmic value scale with the norms behind them and a legend
// of dates; then where the legend goes when the user moves it and which bar lies under the pointer.
// Plain geometry in the chart's own units (x from 0 to SW, y from 0 at the top to SH); the window
// paints it and places its legend and tooltip from it.

#include "elementtable.h"
#include "history.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace Lab {

// The chart items of the menu "Histogramme": 1 macro-elements, 2 trace elements, 3 pollutants.
struct HistoItem {
    int first = 0;
    int last = -1; // none for an item that is not 1 to 3
    QString title;
};
HistoItem HistoItemOf(int item);

// True for a reverse-osmosis analysis: its date (or list line) carries the water mark at character 11.
bool IsPureWater(const QString& dateOrLine);

// The value a bar stands for: a field of digits, "." and "-" (leading blanks allowed) whose leading
// number is a finite number above 0. "n.u.", an empty field, 0 and a negative value give none.
std::optional<double> BarValue(const QString& field);

// What the chart shows when nothing is selected: the newest analysis and the next newest of the same
// water, at most `limit`, as indexes into the records (newest first). None for an empty history.
std::vector<int> NewestOfOneWater(const History& history, int limit = 10);

// The value scale: 10^lo on the baseline y0, 10^hi at the top edge (y = 0).
struct LogScale {
    double lo = 0, hi = 1, y0 = 0;
    // Height of a value given by its decimal logarithm, so that powers of ten far out of the double
    // range still have a place.
    double YOfLog(double log10v) const { return y0 - y0 * (log10v - lo) / (hi - lo); }
    double Y(double v) const;
};
// lo: the decade at or below the smallest value; hi: the decimal logarithm of the largest rounded up
// to a tenth (0.02 to 480 give -2 and 2.7). The smallest value is never left on the baseline, where
// its bar would have no height: a power of ten there moves lo one decade down (which also gives a
// scale of one value, or of equal powers of ten, its height).
LogScale ScaleFor(double vmin, double vmax, double y0);

// Text sizes in chart units, measured by the window in the fonts it draws with.
struct TextMeasure {
    std::function<double(const QString&, bool bold)> width;
    double height = 8; // height of a line ("X")
};

struct HistoLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int colour = 0; // R + 256 G + 65536 B
};
struct HistoBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int colour = 0;
};
struct HistoText {
    double x = 0, y = 0; // top-left corner
    QString text;
    int colour = 0;
    bool bold = false;
};

// One drawn bar, what its tooltip reads. An entry with an empty date is no bar.
struct HistoryBar {
    double X = 0, Y = 0; // left edge, top
    QString DateText, TimeText, ValueText;
    bool IsEmpty() const { return DateText.isEmpty() && TimeText.isEmpty() && ValueText.isEmpty(); }
};

struct HistoChartInput {
    double W = 0, H = 0; // the picture's size in pixels
    int first = 0, last = -1;
    QString title;
    const History* history = nullptr;
    // The selected record lines of the history list (1 = the newest record), in list order.
    std::vector<int> selected;
    int listCount = 0;  // lines of the history list, heading and hint included
    QString objPPT;     // the salinity goal, the norm of the first macro slot
    TextMeasure chart;  // the chart's own font
    TextMeasure legend; // the legend's and the tooltip's font
};

struct HistoChart {
    double W = 0, H = 0, SW = 0, SH = 0, L = 0, dX = 0;
    LogScale scale;
    bool seaWater = false;
    int first = 0, last = -1, count = 0;
    double labelWidth = 0; // tw, the column of the value labels

    std::vector<HistoLine> grid;
    std::vector<HistoBox> norms;
    std::vector<HistoBox> bars;
    std::vector<HistoText> labels; // value labels, then element labels
    HistoText title;               // bold, over everything

    // The legend's lines and swatches in its own units (top-left of the legend at 0, 0).
    QSizeF legendSize;
    std::vector<HistoText> legendTexts;
    std::vector<HistoBox> legendSwatches;
    QSizeF tooltipSize;

    // HistoryBarTable: element position p (0 to last - first) by list line i (1 to listCount - 2).
    double barWidth = 0; // HistoryBarWidth
    int lines = 0;       // list lines per element position in the table (listCount - 1, line 0 unused)
    std::vector<HistoryBar> table;
    const HistoryBar& Bar(int p, int i) const { return table[std::size_t(p * lines + i)]; }
    int Positions() const { return lines > 0 ? int(table.size()) / lines : 0; }

    double Baseline() const { return SH - 20; }
};

// The colour of the j-th of `count` analyses: hue 360 j / count (halves to the even), full
// saturation and value.
int RankColour(int j, int count);

HistoChart LayoutHistoChart(const HistoChartInput& in, const ElementTable& table);

// The legend centred on the pointer and kept inside the chart; a legend larger than the chart keeps
// its top-left corner in it.
QPointF LegendPlace(double x, double y, double SW, double SH, QSizeF legend);
// After a drawing: a legend whose bottom would lie below the chart moves up (never above the top).
double LegendTopAfterDrawing(double top, double height, double SH);

// The bar strictly under the pointer, between its top and the baseline: (p, i), the last in the order
// p then i; none when the pointer rests on no bar.
struct BarHit {
    int p = -1, i = -1;
};
std::optional<BarHit> BarUnder(const HistoChart& chart, double x, double y);

// The tooltip of a bar: centred on it, hanging below its top when the top is within four lines of
// the chart's top, standing above it otherwise, with a mark pointing at the bar's top.
struct Tooltip {
    double left = 0, top = 0;
    bool below = false; // hanging under the bar's top, mark on its upper edge
    HistoLine mark1, mark2;
    std::vector<HistoText> texts; // date, time, value, in the tooltip's units
};
Tooltip TooltipFor(const HistoryBar& bar, double barWidth, QSizeF box, const TextMeasure& font);

} // namespace Lab
