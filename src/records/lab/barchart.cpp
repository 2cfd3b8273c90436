/*
 * Works out where the bars and texts of the deviation chart go, without painting them.
 * LayoutBarChart fixes the scale first, then its drawBar lambda appends one element at a time to
 * the bar, value, symbol and norm lists, with BarHeight giving the geometry and the label
 * functions the figures. Salinity takes slot 0, and alkalinity is placed last, against its range.
 * The lookups by element index search those lists once they are filled.
 */
#include "barchart.h"

#include <algorithm>

#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"

#include <cmath>

namespace Lab {

namespace {

constexpr int kRed = 255;
constexpr int kGrey = 224 + 256 * 224 + 65536 * 224;

// Gives null when the element was not drawn. The pointer leads into the vector, so it does not
// survive a change to that list.
template <typename T> const T* Find(const std::vector<T>& items, int index)
{
    for (const T& item : items)
        if (item.index == index)
            return &item;
    return nullptr;
}

// The tolerance in percent handed to DeviationColour, chosen by the same rules as in
// ComputeAnalysis.
int Tolerance(int index, const ElementTable& table)
{
    if (index < FirstTrace)
        return 10;
    if (index < FirstPollutant)
        return table.row(index).category != 0 ? 100 : 0;
    return 0;
}

double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

const ChartBar* ChartLayout::Bar(int index) const
{
    return Find(bars, index);
}
const ChartText* ChartLayout::Value(int index) const
{
    return Find(values, index);
}
const ChartText* ChartLayout::Norm(int index) const
{
    return Find(norms, index);
}
const ChartText* ChartLayout::Symbol(int index) const
{
    return Find(symbols, index);
}

double BarHeight(int index, double value, double norm, double h, double objTol)
{
    double b = 0;
    if (index == 0) {
        // One tolerance of deviation reaches the 100 % line; without a tolerance any deviation
        // reaches the end.
        const double d = value - norm;
        // With a height of 200 and a tolerance of 2, a salinity of 36 against 35 gives 1 * 100 / 2
        // = 50.
        b = objTol > 0 ? d * (h / 2) / objTol : (d > 0 ? h / 2 : (d < 0 ? -h / 2 : 0));
    } else {
        // A norm of 0 cannot be divided by, so a value without one goes straight to the top, and a
        // missing value with a norm to the bottom.
        if (value != 0 && norm != 0)
            b = (value - norm) / norm * h / 2;
        else if (value != 0)
            b = h / 2;
        else if (norm != 0)
            b = -h / 2;
        // Macro-elements thus reach the end at a deviation of 10 %: 420 against 400 at height 200
        // gives 5, magnified to 50.
        if (index < FirstTrace)
            b *= 10;
    }
    return Clamp(b, -h / 2, h / 2);
}

namespace {

// A bar's figure: the salinity (index 0) with one decimal; otherwise `zero` for nothing, thousands
// from 10 000, whole from 10, one decimal below.
QString FigureLabel(int index, double value, const QString& zero)
{
    if (index == 0)
        return FormatNumber(value, QStringLiteral("0.0"));
    if (value == 0)
        return zero;
    // 12345 becomes 12.345 and shows 12k.
    if (value >= 10000)
        return FormatNumber(value / 1000, QStringLiteral("#0")) + QStringLiteral("k");
    if (value >= 10)
        return FormatNumber(value, QStringLiteral("0"));
    return FormatNumber(value, QStringLiteral("0.0"));
}

} // namespace

QString ValueLabel(int index, const QString& text, double value)
{
    // The U appears only when the value is 0, since FigureLabel uses this text for nothing else.
    const QString zero = text == QStringLiteral("n.u.") ? QStringLiteral("U") : QStringLiteral("0");
    return FigureLabel(index, value, zero).replace(u',', u'.');
}

QString NormLabel(int index, double norm, QChar decimal)
{
    return FigureLabel(index, norm, QStringLiteral("0")).replace(u'.', decimal);
}

ChartLayout LayoutBarChart(const ChartInput& in, const ElementTable& table)
{
    ChartLayout L;
    // At least 2, so that the step below never divides by zero.
    const int n = std::max(table.n(), 2);
    L.W = in.width;
    L.H = in.height;
    L.mx = L.W / 20;
    L.my = L.H / 6;
    L.SW = L.W + 2 * L.mx;
    L.SH = L.H + 2 * L.my;
    // A width of 800 gives a margin of 40 and a full width of 880; with 41 elements the step is
    // 840 / 40 = 21, enough for slots 0 to 40.
    L.step = (L.SW - L.mx) / (n - 1);
    L.y0 = L.SH - L.my - L.H / 2;
    const double th = in.textHeight;
    // Below 1 ppt the norms carry no meaning for colour, so drawBar leaves its bars red.
    const bool ro = in.normScale < 1.0 / 35;
    // The symbols' row starts under the painted frame, which would hide their upper half.
    const double symbolTop = L.H > 0 ? kChartFramePixels * L.SH / L.H : 0;

    // An empty or unreadable field gets no bar and no value, but its symbol and norm are still
    // placed.
    const auto drawBar = [&](int index, double norm) {
        const QString& t = index == 0 ? in.ppt : in.dose[std::size_t(index)];
        const double v = SafeVal(t);
        const double cx = L.mx + index * L.step + L.step / 4;
        if (!t.isEmpty() && std::isfinite(v)) {
            const double b = BarHeight(index, v, norm, L.H, SafeVal(in.objTol));
            int colour = kRed;
            if (!ro) {
                if (index == 0) {
                    const double goal = SafeVal(in.objPPT);
                    // An emptied goal leaves nothing to measure the tolerance against.
                    // A tolerance past the Long range takes in every deviation: it is held at the
                    // largest, never an overflow (a text that is no number while typed counts as none).
                    const double percent = SafeVal(in.objTol) * 100 / goal;
                    const double held =
                        std::isnan(percent) ? 0 : std::clamp(percent, -2147483648.0, 2147483647.0);
                    colour = goal > 0 && std::isfinite(goal) ? int(DeviationColour(t, norm, int(CLng(held))))
                                                             : kGrey;
                } else {
                    colour = int(DeviationColour(t, norm, Tolerance(index, table)));
                }
            }
            L.bars.push_back(
                {index, L.mx + index * L.step, L.y0, L.mx + index * L.step + L.step / 2, L.y0 - b, colour});
            // The figure sits beyond the end of the bar, above a rising one and below a falling
            // one, then is held inside the plot. The upper limit is applied last, so it wins when
            // the two conflict.
            double top = v >= norm ? L.y0 - b - th : L.y0 - b;
            top = std::min(top, L.SH - L.my - th);
            top = std::max(top, L.my);
            L.values.push_back({index, ValueLabel(index, t, v), cx, top, 0, true});
        }
        if (index == 0)
            L.symbols.push_back({0, QStringLiteral("Sal"), cx, symbolTop, 0, !t.isEmpty()});
        else
            L.symbols.push_back({index, table.row(index).symbol, cx, symbolTop,
                                 CategoryColour(table.row(index).category), !t.isEmpty()});
        // The norm goes on the side of the zero line away from the bar, so the two do not overlap.
        L.norms.push_back(
            {index, NormLabel(index, norm, in.decimal), cx, v >= norm ? L.y0 : L.y0 - th, 128, false});
    };
    // drawBar only appends, so an element has to be removed from all four lists before it is drawn
    // again, or it would appear twice.
    const auto forget = [&L](int index) {
        const auto drop = [index](auto& items) {
            std::erase_if(items, [index](const auto& item) { return item.index == index; });
        };
        drop(L.bars);
        drop(L.values);
        drop(L.symbols);
        drop(L.norms);
    };

    drawBar(0, in.salinity >= 1 ? SafeVal(in.objPPT) : 0);
    for (int i = 1; i <= std::min(table.n(), LastWithNorm); ++i)
        if (table.row(i).norm > 0)
            drawBar(i, SafeVal(in.norme[std::size_t(i)]));
    // The alkalinity is measured against the range: inside it the bar has no height.
    forget(KH);
    // With a range of 7 to 11, 6.5 is drawn against 7 and 12 against 11. A value of 8 is drawn
    // against itself, which gives height 0 and makes the norm label show 8.
    const double lo = SafeVal(in.norme[KH]), kh = SafeVal(in.dose[KH]), hi = SafeVal(in.normeKHmax);
    if (lo > kh)
        drawBar(KH, lo);
    else if (hi >= kh)
        drawBar(KH, kh);
    else
        drawBar(KH, hi);
    return L;
}

} // namespace Lab
