/*
 * Turns a history of water analyses into the geometry of a logarithmic bar chart and answers
 * pointer questions about it. LayoutHistoChart does the main work: it narrows the selection to
 * existing records, derives one scale from values and norms, then places grid, labels, norm boxes,
 * bars and legend on that scale. Besides the drawn boxes it fills a table of bars by element
 * position and list line, which BarUnder searches and whose entries TooltipFor reads, so a layout
 * must exist before either is useful. The functions keep no state between calls; everything passes
 * through HistoChart and its LogScale.
 */
#include "histochart.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"

#include <algorithm>
#include <cmath>

namespace Lab {

namespace {

constexpr int kDecadeGrey = 128 + 256 * 128 + 65536 * 128;
constexpr int kMinorGrey = 200 + 256 * 200 + 65536 * 200;
constexpr int kNormGrey = 211 + 256 * 211 + 65536 * 211;
// Elements from here on (phosphate, nitrate) have no norm box.
constexpr int kFirstWithoutNormBox = 40;

// Decimal logarithm of a positive finite number.
double LogOf(double v)
{
    return Log10(v);
}

} // namespace

HistoItem HistoItemOf(int item)
{
    switch (item) {
    case 1: return {0, 11, QStringLiteral("Macro-éléments [ppm]")};
    case 2: return {12, 29, QStringLiteral("Oligo-éléments [ppb]")};
    case 3: return {30, ElementCount, QStringLiteral("Polluants [ppb] sauf NO3/PO4 [ppm]")};
    // The default last of -1 lies below first, so loops from first to last run zero times.
    default: return {};
    }
}

bool IsPureWater(const QString& dateOrLine)
{
    // The size test guards the index: a text of ten characters or fewer counts as not pure.
    return dateOrLine.size() > 10 && dateOrLine[10] == PureWaterMark;
}

std::optional<double> BarValue(const QString& field)
{
    QString text = field;
    if (!IsNumericText(text))
        return std::nullopt;
    const double v = ValOrNaN(text);
    // Written as a negation so that NaN, which fails every comparison, is refused along with zero
    // and negatives.
    if (!(v > 0) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::vector<int> NewestOfOneWater(const History& history, int limit)
{
    std::vector<int> chosen;
    if (history.records.empty())
        return chosen;
    // The newest record alone decides which water is shown; records of the other water are skipped
    // without using up the limit. The indexes start at 0, whereas HistoChartInput::selected counts
    // list lines from 1.
    const bool pure = IsPureWater(history.records.front().fields.value(0));
    for (int r = 0; r < int(history.records.size()) && int(chosen.size()) < limit; ++r)
        if (IsPureWater(history.records[std::size_t(r)].fields.value(0)) == pure)
            chosen.push_back(r);
    return chosen;
}

double LogScale::Y(double v) const
{
    // A value without a logarithm sits on the baseline, giving zero height instead of an infinite
    // coordinate.
    if (!(v > 0) || !std::isfinite(v))
        return y0;
    return YOfLog(LogOf(v));
}

LogScale ScaleFor(double vmin, double vmax, double y0)
{
    LogScale s;
    s.y0 = y0;
    // Unusable bounds, NaN included, fall back to 1 to 10, so callers get a finite scale.
    if (!(vmin > 0) || !std::isfinite(vmin) || !(vmax >= vmin) || !std::isfinite(vmax)) {
        vmin = 1;
        vmax = 10;
    }
    const double lmin = LogOf(vmin);
    s.lo = Int(lmin);
    // The tolerance absorbs rounding in the logarithm. For a minimum of 0.01 the logarithm is -2,
    // so lo becomes -3 and the bar stands one decade high.
    if (lmin - s.lo < 1e-9)
        s.lo -= 1;
    s.hi = -Int(-10 * LogOf(vmax)) / 10;
    // YOfLog divides by hi - lo, so hi must stay strictly above lo.
    if (!(s.hi > s.lo))
        s.hi = s.lo + 1;
    return s;
}

int RankColour(int j, int count)
{
    if (count <= 0)
        return HsvToRgb(0, 100, 100);
    // The default rounding mode takes halves to the even neighbour.
    const int hue = int(std::nearbyint(360.0 * j / count));
    return HsvToRgb(hue, 100, 100);
}

HistoChart LayoutHistoChart(const HistoChartInput& in, const ElementTable& table)
{
    HistoChart c;
    c.W = in.W;
    c.H = in.H;
    // The left margin L equals the extra width, so the element slots share exactly W. For W = 800,
    // SW is 840, L is 40 and the slots cover 800.
    c.SW = in.W + in.W / 20;
    c.SH = in.H + 40;
    c.L = in.W / 20;
    c.first = in.first;
    c.last = in.last;
    const double y0 = c.Baseline();
    // Without a measuring function every text counts as zero wide, and the layout still completes.
    const auto width = [&](const TextMeasure& m, const QString& t, bool bold = false) {
        return m.width ? m.width(t, bold) : 0.0;
    };

    // The analyses: selected record lines that have a record, in list order.
    static const std::vector<HistoryRecord> none;
    const std::vector<HistoryRecord>& records = in.history ? in.history->records : none;
    const int lastLine = std::min(in.listCount - 2, int(records.size()));
    std::vector<int> lines;
    for (int i : in.selected)
        if (i >= 1 && i <= lastLine)
            lines.push_back(i);
    c.count = int(lines.size());
    // List line i is record i - 1, and element k is field k + 1 because field 0 holds the date.
    const auto field = [&](int i, int k) { return records[std::size_t(i - 1)].fields.value(k + 1); };
    // Analyses of both waters make a seawater chart; so does an empty history (norms to look at).
    c.seaWater = lines.empty() && records.empty();
    // One seawater analysis is enough to bring in the norms. When the history has records but none
    // is selected, the flag stays false and no norm is drawn.
    for (int i : lines)
        if (!IsPureWater(records[std::size_t(i - 1)].fields.value(0)))
            c.seaWater = true;

    const auto normOf = [&](int k) -> double {
        // -1 means no norm; callers test for a value above 0.
        if (!c.seaWater || k >= kFirstWithoutNormBox)
            return -1;
        if (k == 0) {
            const double goal = ValOrNaN(in.objPPT);
            return std::isfinite(goal) ? goal : -1;
        }
        return table.row(k).norm;
    };

    // The scale.
    double vmin = 99999, vmax = 0.001;
    bool anyValue = false;
    for (int i : lines)
        for (int k = c.first; k <= c.last; ++k)
            if (const auto v = BarValue(field(i, k))) {
                vmin = std::min(vmin, *v);
                vmax = std::max(vmax, *v);
                anyValue = true;
            }
    // normMin of 0 means that no norm has been found yet.
    double normMin = 0, normMax = 0;
    for (int k = c.first; k <= c.last; ++k) {
        const double n = normOf(k);
        if (n > 0 && std::isfinite(n)) {
            normMin = normMin > 0 ? std::min(normMin, n) : n;
            normMax = std::max(normMax, n);
        }
    }
    if (anyValue) {
        // Norms may raise the top of the scale but never lower its bottom, so a small norm cannot
        // shrink the measured bars.
        vmax = std::max(vmax, normMax);
    } else if (normMax > 0) {
        // Nothing measured: the norms alone make the scale.
        vmin = normMin;
        vmax = normMax;
    } else {
        vmin = 1;
        vmax = 10;
    }
    c.scale = ScaleFor(vmin, vmax, y0);
    const LogScale& s = c.scale;

    // Value labels and grid.
    c.labelWidth =
        width(in.chart, Format3Sig(std::pow(10.0, std::max(std::fabs(s.lo), std::fabs(s.hi))) * 10));
    const double th = in.chart.height;
    // lo is a whole decade but hi may be fractional: from -2 to 2.7 the labelled lines run from
    // 0.01 to 100.
    for (double e = s.lo; e <= s.hi; e += 1) {
        const QString label = Format3Sig(std::pow(10.0, e)) + u' ';
        const double y = s.YOfLog(e);
        c.labels.push_back({c.labelWidth - width(in.chart, label), y - th / 2, label, 0, false});
        c.grid.push_back({c.labelWidth, y, c.SW, y, kDecadeGrey});
        for (int m = 2; m <= 9; ++m) {
            const double ym = s.YOfLog(e + std::log10(double(m)));
            // ym falls as m grows, so the first line within one text height of the top ends the
            // decade; this keeps lines out of the title's row and off the top edge.
            if (ym < th)
                break;
            c.grid.push_back({c.labelWidth, ym, c.SW, ym, kMinorGrey});
        }
    }

    // Element slots, labels and norms.
    const int positions = std::max(0, c.last - c.first + 1);
    c.dX = positions > 0 ? (c.SW - c.L) / positions : 0;
    for (int k = c.first; k <= c.last; ++k) {
        const int p = k - c.first;
        QString label;
        int colour = 0;
        if (k == 0) {
            label = c.seaWater ? QStringLiteral("Sal   ") : QStringLiteral("TDS   ");
        } else {
            const QString& symbol = table.row(k).symbol;
            label = QString(std::max<qsizetype>(0, 5 - symbol.size()), u' ') + symbol + u' ';
            colour = CategoryColour(table.row(k).category);
        }
        c.labels.push_back(
            {c.L + (p + 0.5) * c.dX - width(in.chart, label) / 2, c.SH - 15, label, colour, false});
        const double norm = normOf(k);
        // A norm at or below the bottom of the scale would give a box with no height or one
        // hanging under the baseline.
        if (norm > 0 && std::isfinite(norm) && norm > std::pow(10.0, s.lo))
            c.norms.push_back({c.L + (p + 0.1) * c.dX, y0, c.L + (p + 1) * c.dX, s.Y(norm), kNormGrey});
    }

    // Bars, and the table the tooltip reads.
    c.barWidth = 0.9 * c.dX / (c.count + 1);
    c.lines = std::max(1, in.listCount - 1);
    // Unplotted combinations keep an empty entry, which BarUnder skips.
    c.table.assign(std::size_t(positions) * std::size_t(c.lines), HistoryBar{});
    std::vector<int> colours;
    for (int j = 0; j < c.count; ++j)
        colours.push_back(RankColour(j, c.count));
    for (int k = c.first; k <= c.last; ++k) {
        const int p = k - c.first;
        const QString name =
            k == 0 ? (c.seaWater ? QStringLiteral("Sal") : QStringLiteral("TDS")) : table.row(k).symbol;
        for (int j = 0; j < c.count; ++j) {
            const int i = lines[std::size_t(j)];
            QString stored = field(i, k);
            if (!IsNumericText(stored))
                continue;
            const auto v = BarValue(stored);
            if (!v)
                continue;
            // Bars are laid from the slot's right edge leftwards, so with the selection in list
            // order the newest analysis stands rightmost.
            const double x = c.L + (p + 1) * c.dX - (j + 1.5) * c.barWidth;
            const double y = s.Y(*v);
            c.bars.push_back({x, y0, x + c.barWidth, y, colours[std::size_t(j)]});
            const QString date = records[std::size_t(i - 1)].fields.value(0);
            // The row is the list line i, not the rank j, so a hit leads straight back to the line
            // in the history list. Starting the time at 11 skips the blank or water mark.
            c.table[std::size_t(p * c.lines + i)] = {x, y, date.left(10), date.mid(11, 5),
                                                     name + u':' + stored};
        }
    }

    // Title, bold, centred at the top.
    c.title = HistoText{c.SW / 2 - width(in.chart, in.title, true) / 2, 0, in.title, 0, true};

    // The legend of dates, each with its colour in the right fifth of its line.
    const double h = in.legend.height;
    // The extra quarter is the swatch column: a text 80 wide gives a legend of 100, with swatches
    // from 80 to 100.
    const double lw = 1.25 * width(in.legend, QStringLiteral("01/01/2022") + QChar(PureWaterMark) + "00:00");
    c.legendSize = QSizeF(lw, std::max(1, c.count) * h - 3);
    for (int j = 0; j < c.count; ++j) {
        const QString date = records[std::size_t(lines[std::size_t(j)] - 1)].fields.value(0);
        c.legendTexts.push_back({0, j * h, date.left(16), 0, false});
        c.legendSwatches.push_back({lw / 1.25, j * h, lw, (j + 1) * h, colours[std::size_t(j)]});
    }
    // Three lines of text plus half a line for the mark.
    c.tooltipSize = QSizeF(width(in.legend, QStringLiteral("01/01/2022")), 3.5 * h - 3);
    return c;
}

QPointF LegendPlace(double x, double y, double SW, double SH, QSizeF legend)
{
    // The lower clamp comes last, so it wins when the legend is wider than the chart. With SW =
    // 840, a legend 100 wide and x = 830, left is 740.
    const double left = std::max(0.0, std::min(SW - legend.width(), x - legend.width() / 2));
    const double top = std::max(0.0, std::min(SH - legend.height(), y - legend.height() / 2));
    return {left, top};
}

double LegendTopAfterDrawing(double top, double height, double SH)
{
    if (top + height > SH)
        top = SH - height;
    return std::max(0.0, top);
}

std::optional<BarHit> BarUnder(const HistoChart& chart, double x, double y)
{
    std::optional<BarHit> hit;
    const double bw = chart.barWidth;
    const double baseline = chart.Baseline();
    for (int p = 0; p < chart.Positions(); ++p)
        for (int i = 0; i < chart.lines; ++i) {
            const HistoryBar& b = chart.Bar(p, i);
            // An empty entry has X and Y at 0 and would otherwise match as a full-height bar at
            // the chart's left edge.
            if (b.IsEmpty())
                continue;
            if (x > b.X && x < b.X + bw && y > b.Y && y < baseline)
                hit = BarHit{p, i};
        }
    return hit;
}

Tooltip TooltipFor(const HistoryBar& bar, double barWidth, QSizeF box, const TextMeasure& font)
{
    Tooltip t;
    const auto width = [&](const QString& s) { return font.width ? font.width(s, false) : 0.0; };
    const double h = font.height;
    const double w = width(QStringLiteral("X")), th = h;
    const double mid = box.width() / 2;
    t.left = std::floor(bar.X + barWidth / 2 - box.width() / 2);
    double textTop = 0;
    // Above the bar the box needs four lines of room. With h = 10 and the layout's tooltip height
    // of 32, a bar top at 100 puts the box from 60 to 92, while a bar top at 30 puts it below,
    // starting at 40.
    if (bar.Y < 4 * h) {
        t.below = true;
        t.top = bar.Y + h;
        // Moves the text down half a line, since the mark occupies the box's upper edge here.
        textTop = h / 2;
        t.mark1 = {mid, 0, mid - w / 2, th / 2, 0};
        t.mark2 = {mid, 0, mid + w / 2, th / 2, 0};
    } else {
        t.top = std::floor(std::max(0.0, bar.Y - 4 * h));
        t.mark1 = {mid, box.height(), mid - w / 2, box.height() - th / 2, 0};
        t.mark2 = {mid, box.height(), mid + w / 2, box.height() - th / 2, 0};
    }
    const double dateWidth = width(bar.DateText);
    t.texts.push_back({0, textTop, bar.DateText, 0, false});
    // Time and value are centred on the date's width, not on the box.
    t.texts.push_back({dateWidth / 2 - width(bar.TimeText) / 2, textTop + h, bar.TimeText, 0, false});
    t.texts.push_back({dateWidth / 2 - width(bar.ValueText) / 2, textTop + 2 * h, bar.ValueText, 0, false});
    return t;
}

} // namespace Lab
