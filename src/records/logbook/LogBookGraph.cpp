// The logbook's history graph and its Redox and pH diagram, drawn into the large picture.

#include "LogBook.h"

#include "logrecord.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/formulas/Colour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <cmath>

using namespace Logbook;

namespace {

// Draws the measurement history as one or two curves on dated axes, the Redox/pH diagram, the
// colour legend and the inputs of the bar graphs, nearly all in the same large picture. DrawHisto
// settles the period and the axis, then has DrawLineGraph place the points from those members, so
// a curve is drawn after its axis is set. HistoMode carries the choice from one call to the next:
// a first parameter opens a graph, a second one completes it, and the mode returns to 0. The blue
// curve also fills PointTable, which Graph_MouseMove reads to show the nearest point's values.
constexpr int kBlue = Rgb(0, 0, 255);
constexpr int kRed = Rgb(255, 0, 0);
constexpr int kGreen = Rgb(0, 255, 0);
constexpr int kGrey = Rgb(200, 200, 200);

// Whole days plus the time of day as a fraction, so that two readings of one day do not fall on
// the same abscissa: from 1 March to 3 March at 18:00 gives 2.75.
double Days(const QDate& from, const QDateTime& to)
{
    return double(from.daysTo(to.date())) + to.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

// Starts again from the first parameter alone: with HistoMode at 0, DrawHisto takes HistoFirst as
// a new graph and not as a second curve. A second parameter that was shown has to be chosen again.
void LogBook::HistoRedraw()
{
    if (Busy)
        return;
    HistoMode = 0;
    if (HistoFirst >= 1)
        DrawHisto(HistoFirst, false);
}

// Draws parameter p alone, or over the curve drawn before it when HistoMode says one is waiting.
// The history is read from index 1, newest entry first. With silent set, a period with fewer than
// two values leaves the picture as it is and shows no message.
void LogBook::DrawHisto(int p, bool silent)
{
    if (p < 1 || p > kParams)
        return;
    RunReported(this, QStringLiteral("Col_Click dans LogBook"), [&] {
        if (Records->count() == 0 || History.Count() < 1 || HistoMonth->currentIndex() < 0 ||
            HistoYear->currentIndex() < 0 || !History.dates[1].isValid())
            return;
        LogPicture& g = *Graph[1];
        // The plot takes the widget's size and the margins are added around it: a widget of 1600
        // by 1200 gives margins of 100 and 100, and a scale of 1800 by 1500. The plot then runs
        // from y = 1300 at the bottom to y = 100 at the top.
        const double W = g.width(), H = g.height();
        const double my = H / 12, mx = W / 16;
        // Kept in members because DrawLineGraph computes its coordinates from them.
        PlotWidth = W;
        PlotHeight = H;
        MarginX = mx;
        MarginY = my;
        const double SW = 2 * mx + W, SH = 3 * my + H;
        BarSizeFrame->hide();
        BarStyleFrame->hide();
        HistoFrame->show();
        Legend1->hide();
        {
            // Busy is raised while the button is checked, since the click is called by hand just
            // after. Its earlier value is put back, not false, so that a caller which had raised
            // it still finds it raised.
            const bool saved = Busy;
            Busy = true;
            GraphSize[1]->setChecked(true);
            Busy = saved;
        }
        GraphSize_Click(1);

        // The newest entry and the chosen month fix the period. The list of months counts from 0,
        // hence the + 1.
        const HistoryWindow win = WindowFor(History.dates[1].date(), HistoYear->currentText().toInt(),
                                            HistoMonth->currentIndex() + 1);
        HistoStart = win.start;
        HistoEnd = win.end;
        HistoCount = 0;
        // Stops at the first entry that is invalid or older than the start, which works because
        // the dates go backwards in time. Entries 1 to HistoCount are then the ones every loop
        // below goes through.
        while (HistoCount < History.Count() && History.dates[size_t(HistoCount + 1)].isValid() &&
               History.dates[size_t(HistoCount + 1)].date() >= HistoStart)
            ++HistoCount;
        int n = 0;
        for (int i = 1; i <= HistoCount; ++i)
            if (History.measured[size_t(i)][size_t(p)].value != MissingValue)
                ++n;
        if (n < 2) {
            // The next choice opens a new graph, even if a first curve was waiting for its second.
            HistoMode = 0;
            if (silent)
                return;
            MsgBoxLogged(
                QStringLiteral("Pour tracer l'histogramme il faut au moins 2 points.\nDans les données ") +
                    Col[size_t(p)]->text() + QStringLiteral(" il n'y a pas 2 points entre ") +
                    HistoMonth->currentText() + u'/' + HistoYear->currentText() +
                    QStringLiteral(" et aujourd'hui."),
                vbExclamation, windowTitle());
            Records_Click();
            return;
        }
        // The Redox graph takes no second parameter: choosing it second changes nothing, so the
        // first parameter's axis is not lost.
        if (HistoMode != 0 && p == 10)
            return;
        EditMode();
        // HistoMode is 0 for a new graph, 1 once a first curve stands, 2 when the second has an
        // axis of its own, and -2 when both share one.
        if (HistoMode == 0) {
            HistoFirst = p;
            HistoParam[1] = p;
            HistoParam[2] = 0;
            HistoMode = 1;
        } else {
            HistoParam[2] = p;
            HistoMode = 2;
            // The pairs 1 and 2, 4 and 5, 6 and 7 share one axis, in whichever order they are
            // chosen.
            const int a = HistoParam[1];
            if ((a == 1 && p == 2) || (a == 2 && p == 1) || (a == 4 && p == 5) || (a == 5 && p == 4) ||
                (a == 6 && p == 7) || (a == 7 && p == 6))
                HistoMode = -2;
        }
        // The history is judged against the norms for 35, whereas DrawBar uses the value typed in
        // Param[3].
        SetNorms(35);

        // Starting bounds that the first values replace; from parameter 11 on the axis starts at 0
        // or lower. A shared axis (-2) skips this: it keeps the first curve's bounds, and the loop
        // widens them to take in the second.
        if (HistoMode > 0) {
            Axis.min = (p >= 11) ? 0 : 10000;
            Axis.max = 0.001;
        }
        // Both bounds start at 28 so that the line drawn at 28 lies within the rH axis, even if
        // all the values are on one side of it.
        double rhMin = 28, rhMax = 28;
        // One place more than the entries, since they are counted from 1.
        HistoRH2.assign(size_t(HistoCount + 1), MissingValue);
        for (int i = 1; i <= HistoCount; ++i) {
            const auto& row = History.measured[size_t(i)];
            const float v = row[size_t(p)].value;
            if (v != MissingValue) {
                Axis.min = Min(Axis.min, double(v));
                Axis.max = Max(Axis.max, double(v));
            }
            if (p == 10) {
                const float r = ComputeRH2(row[4].value, row[5].value, row[10].value);
                if (r != MissingValue) {
                    // Held between 0 and 42 before it is kept, so a result of 45 is drawn as 42
                    // and cannot stretch the axis further.
                    const float kept =
                        float(SafeVal(Logbook::DecArrondi(Max(0.0, Min(42.0, double(r))), 99)));
                    HistoRH2[size_t(i)] = kept;
                    rhMin = Min(rhMin, double(kept));
                    rhMax = Max(rhMax, double(kept));
                }
            } else if (HistoMode == 1) {
                const float c = History.corrected[size_t(i)][size_t(p)];
                if (c != MissingValue) {
                    // The corrected value lowers the bottom of the axis freely but raises the top
                    // to no more than twice the measured one, so that a large correction does not
                    // flatten the measured curve: 5 measured and 30 corrected ask for 10. Without
                    // a measured value, the corrected one counts in full.
                    Axis.min = Min(Axis.min, double(c));
                    Axis.max =
                        Max(Axis.max, v != MissingValue ? Min(double(c), 2.0 * std::fabs(v)) : double(c));
                }
            }
        }
        // A top still at 0.001 means that no value rose above it, as when they are all zero; the
        // norms then give the axis, as they do when that option is checked. Parameters 4 and 5,
        // like 6 and 7, go from the low norm of the first to the high norm of the second, so that
        // either one gets the same axis.
        if (Axis.max == 0.001 || HistOption[0]->isChecked()) {
            int a = p, b = p;
            if (p == 4 || p == 5) {
                a = 4;
                b = 5;
            } else if (p == 6 || p == 7) {
                a = 6;
                b = 7;
            }
            Axis.min = NormLow(a);
            Axis.max = NormHigh(b);
        }

        // The bottom of the axis falls on SH - 2 * my and its top on my. Axis is read at each
        // call, so the result follows any later change of bounds.
        auto y = [&](double v) { return SH - 2 * my - (v - Axis.min) / (Axis.max - Axis.min) * H; };
        auto label = [&](double v) {
            // The step between two labels sets the decimals: a range of 5 in 10 divisions has a
            // step of 0.5 and is written with one decimal.
            const double d = (Axis.max - Axis.min) / Axis.divisions;
            const QString pattern =
                d < 0.1 ? QStringLiteral("0.00") : (d < 1 ? QStringLiteral("0.0") : QStringLiteral("0"));
            return FormatNumber(v, pattern);
        };
        // Mode 2 leaves the picture standing, to add its curve over the first. A shared axis comes
        // through here again: its bounds may have widened, so the first curve is redrawn to the
        // new scale.
        if (HistoMode != 2) {
            // Comes before any drawing, because the norm band, the grid, the labels and the curves
            // all read the bounds and divisions it leaves.
            AxisSteps(Axis, 0);
            g.Clear(SW, SH);
            if (HistOption[1]->isChecked()) {
                // The band is cut to the axis so that it stays inside the plot, and is painted
                // before the grid and curves, which would otherwise be hidden under it.
                const int q = HistoParam[1];
                g.FilledBox(mx, y(Max(NormLow(q), Axis.min)), SW - mx,
                            y(Min(Norms.high[size_t(q)], Axis.max)), kGreen);
                const QString legend = QStringLiteral("Normes ") + Col[size_t(q)]->text();
                const double tw = g.TextWidth(legend), th = g.TextHeight(legend);
                g.FilledBox(SW * 4 / 5 - tw / 2, 0, SW * 4 / 5 + tw / 2, th, kGreen);
                g.Text(SW * 4 / 5 - tw / 2, 0, legend, 0);
            }
            const int N = int(Axis.divisions);
            for (int k = 0; k <= N; ++k) {
                const double yk = SH - 2 * my - k * H / N;
                g.Line(mx, yk, SW - mx, yk, kGrey);
            }
            for (int i = 0; i <= win.grid; ++i) {
                const double xi = mx + i * W / win.grid;
                g.Line(xi, SH - 2 * my, xi, my, i == 0 ? 0 : kGrey);
            }
            for (int k = 0; k <= N; ++k) {
                const double yk = SH - 2 * my - k * H / N;
                const QString t = label(Axis.min + k * (Axis.max - Axis.min) / N).rightJustified(5, u' ');
                g.Text(0, yk - g.TextHeight(t) / 2, t, kBlue);
            }
            for (int i = 0; i <= win.labels; ++i) {
                // Labels advance by calendar months from the start of the period and are set at
                // equal distances.
                const QString t = ChartDateText(HistoStart.addMonths(i * win.labelStep));
                g.Text(mx + i * W / win.labels - g.TextWidth(t) / 2, SH - 2 * g.TextHeight(t), t, 0);
            }
            // The blue measured curve is the one that refills PointTable, so the mouse box speaks
            // of the first parameter.
            DrawLineGraph(HistoParam[1], 1, kBlue);
            if (IsCorrectedParameter(p))
                DrawLineGraph(HistoParam[1], 2, kBlue);
        }
        // The Redox graph adds rH in the same call, on a red axis at the right. The mode goes back
        // to 0 at once, so the next choice opens a new graph.
        if (p == 10 && HistoMode == 1) {
            HistoMode = 0;
            // The left axis is overwritten here, which is possible because its labels and its
            // curve are already drawn.
            Axis.min = rhMin;
            Axis.max = rhMax;
            AxisSteps(Axis, Axis.divisions);
            const int N = int(Axis.divisions);
            for (int k = 0; k <= N; ++k) {
                const double yk = SH - 2 * my - k * H / N;
                // Adding 0.5 before Int rounds to the nearest whole number: 27.6 is written 28.
                // The trailing spaces hold the number away from the edge.
                const QString t =
                    Str(Int(Axis.min + k * (Axis.max - Axis.min) / N + 0.5)) + QStringLiteral("     ");
                g.Text(SW - g.TextWidth(t), yk - g.TextHeight(t) / 2, t, kRed);
            }
            DrawLineGraph(10, 2, kRed);
            const QString ok = QStringLiteral("rH > 28 OK");
            g.Text(SW * 3 / 5 - g.TextWidth(ok, true) / 2, 0, ok, kRed, true);
            const double y28 = SH - (28 - Axis.min) / (Axis.max - Axis.min) * H - 2 * my;
            g.Line(mx, y28, W + mx, y28, kRed);
        } else if (p != 10 && (HistoMode == 2 || HistoMode == -2)) {
            // The second axis is given the division count of the first, whose grid lines are still
            // on the picture. A shared axis had its steps worked out above.
            if (HistoMode == 2)
                AxisSteps(Axis, Axis.divisions);
            const int N = int(Axis.divisions);
            for (int k = 0; k <= N; ++k) {
                const double yk = SH - 2 * my - k * H / N;
                const QString t = label(Axis.min + k * (Axis.max - Axis.min) / N);
                g.Text(SW - g.TextWidth(t), yk - g.TextHeight(t) / 2, t, kRed);
            }
            DrawLineGraph(HistoParam[2], 1, kRed);
            DrawFooter(g, SW, SH, ChartInputs());
            HistoMode = 0;
        }
    });
}

// Draws one curve of parameter p with the scale, period and axis that DrawHisto left in the
// members. Series 1 is the measured values, with caption, circles and table of points; series 2 is
// the corrected values, or rH for parameter 10. Missing values are skipped, and the line joins the
// points on either side of them.
void LogBook::DrawLineGraph(int p, int series, int colour)
{
    LogPicture& g = *Graph[1];
    const double W = PlotWidth, H = PlotHeight, mx = MarginX, my = MarginY;
    const double SW = g.ScaleWidth, SH = g.ScaleHeight;
    const double span = double(HistoStart.daysTo(HistoEnd));
    const int pen = (p == 10 || series == 1) ? 2 : 1;
    auto valueOf = [&](int i) -> std::pair<float, bool> {
        if (series == 1) {
            const HistoryEntry& e = History.measured[size_t(i)][size_t(p)];
            return {e.value, e.laboratory};
        }
        if (p == 10)
            return {HistoRH2[size_t(i)], false};
        return {History.corrected[size_t(i)][size_t(p)], false};
    };
    // Position by elapsed days: in a period of 100 days, an entry 25.5 days after the start lies
    // 0.255 of the width from the left margin.
    auto xOf = [&](int i) { return mx + Days(HistoStart, History.dates[size_t(i)]) / span * W; };
    auto yOf = [&](double v) { return SH - (v - Axis.min) / (Axis.max - Axis.min) * H - 2 * my; };
    const bool table = series == 1 && colour == kBlue;
    if (table) {
        PointTable.clear();
        PointParam = p;
    }
    // The sums feed the least squares fit. They are in picture coordinates, so the fitted line can
    // be drawn as it comes out.
    double n = 0, sx = 0, sy = 0, sxy = 0, sxx = 0, x1 = 0, x2 = 0, px = 0, py = 0;
    for (int i = 1; i <= HistoCount; ++i) {
        const auto [v, lab] = valueOf(i);
        // A laboratory value stays out of the line, the table and the trend; it gets its circle in
        // the last loop.
        if (v == MissingValue || lab)
            continue;
        const double x = xOf(i), y = yOf(v);
        if (n == 0) {
            // A line of no length marks the first point, which has nothing before it to be joined
            // to.
            g.Line(x, y, x, y, colour, pen);
            x1 = x;
        } else {
            g.Line(px, py, x, y, colour, pen);
        }
        px = x;
        py = y;
        // Entries go from newest to oldest, so x1 ends as the newest abscissa and x2 as the
        // oldest.
        x2 = x;
        if (table) {
            PointEntry e;
            e.X = int(std::lround(x));
            e.Y = int(std::lround(y));
            e.DateText = ChartDateText(History.dates[size_t(i)]);
            e.ValueText = SignPlaceTextSingle(v).trimmed();
            // For parameter 10 the second value of the mouse box is rH, not a correction.
            const float c = p == 10 ? HistoRH2[size_t(i)] : History.corrected[size_t(i)][size_t(p)];
            e.CorrectedText = c == MissingValue ? QString() : SignPlaceTextSingle(c).trimmed();
            PointTable.push_back(e);
        }
        ++n;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    QString slope;
    double a = 0, b = 0;
    if (Trend->isChecked() && n > 1 && (series == 1 || p == 10) && LeastSquares(n, sx, sy, sxy, sxx, a, b)) {
        const double y1 = a + b * x1, y2 = a + b * x2;
        g.Line(x1, y1, x2, y2, colour, 1, true);
        // Turns the slope from picture units into value per day. With W and H at 1000, an axis
        // range of 10 and 100 days, x1 = 900, y1 = 200, x2 = 400, y2 = 300 give -1 over -50 days,
        // so +0.02: y grows downwards, and both signs cancel. Equal abscissas would divide by
        // zero.
        if (x2 != x1)
            slope = SlopeText(((y1 - y2) / H * (Axis.max - Axis.min)) / ((x2 - x1) * span / W));
    }
    if (series == 2)
        return;
    const QString caption = Col[size_t(p)]->text();
    const double tw = g.TextWidth(slope) + g.TextWidth(caption, true);
    // The caption and its slope are centred together, at two fifths of the width in blue and three
    // fifths in red, so that two curves do not write over each other.
    const double cx = SW * (colour == kBlue ? 2.0 : 3.0) / 5 - tw / 2;
    g.Text(cx, 0, caption, colour, true);
    g.Text(cx + g.TextWidth(caption, true), 0, slope, colour);
    const QColor back = g.palette().color(QPalette::Window);
    const int background = Rgb(back.red(), back.green(), back.blue());
    // A second pass, so that the circles lie over the finished line. Laboratory values have
    // circles twice as large; the others have theirs when there are 2 to 49 of them, as more would
    // crowd the curve.
    for (int i = 1; i <= HistoCount; ++i) {
        const auto [v, lab] = valueOf(i);
        if (v == MissingValue)
            continue;
        if (lab)
            g.Circle(xOf(i), yOf(v), SH / 50, colour, background, 2);
        else if (n > 1 && n < 50)
            g.Circle(xOf(i), yOf(v), SH / 100, colour, background, 2);
    }
}

// Shows the date and values of the point nearest to the mouse, judged by its abscissa alone. The
// table is checked for emptiness first because one of its entries is taken by index.
void LogBook::Graph_MouseMove(QPointF at)
{
    if (History.Count() < 1 || !HistoFrame->isVisible() || PointTable.empty() || !Legend1)
        return;
    std::vector<int> xs;
    xs.reserve(PointTable.size());
    for (const PointEntry& e : PointTable)
        xs.push_back(e.X);
    const QPointF user = Graph[1]->ToUser(at);
    const PointEntry& e = PointTable[size_t(NearestPoint(xs, user.x()))];
    const QString l2 = Col[size_t(PointParam)]->text() + QStringLiteral(" : ") + e.ValueText;
    QString extra;
    if (!e.CorrectedText.isEmpty())
        extra = HistoParam[1] == 10 ? QStringLiteral(" (rH=") + e.CorrectedText + u')'
                                    : QStringLiteral(" (") + e.CorrectedText + u')';
    // The texts are escaped because the label is written as HTML, where a sign such as < in a
    // title would be read as a tag.
    Legend1->setText(QStringLiteral("<span style='color:#0000ff'>") + e.DateText.toHtmlEscaped() +
                     QStringLiteral("<br>") + l2.toHtmlEscaped() +
                     QStringLiteral("</span><span style='color:") +
                     (HistoParam[1] == 10 ? QStringLiteral("#ff0000") : QStringLiteral("#0000ff")) +
                     QStringLiteral("'>") + extra.toHtmlEscaped() + QStringLiteral("</span>"));
    Legend1->adjustSize();
    // A corner of the box on the point, the box towards the middle of the graph.
    LogPicture& g = *Graph[1];
    // The table holds scale units while the box moves in pixels: for a widget 1600 wide with a
    // scale of 1800, an X of 900 becomes 800.
    const double sx = g.width() / g.ScaleWidth, sy = g.height() / g.ScaleHeight;
    const int px = int(e.X * sx), py = int(e.Y * sy);
    const int left = e.X >= g.ScaleWidth / 2 ? px - Legend1->width() : px;
    const int top = e.Y >= g.ScaleHeight / 2 ? py - Legend1->height() : py;
    Legend1->move(left, top);
    Legend1->show();
    Legend1->raise();
}

// Draws the Redox/pH diagram from the values typed in the boxes. One of the two pH values is
// enough, zero standing for the one not given; the Redox is required.
void LogBook::rHpHgraph_Click()
{
    Guarded(QStringLiteral("rHpHgraph_Click"), [this] {
        const double pHm = TypedNumber(Param[4]->text());
        const double pHs = TypedNumber(Param[5]->text());
        const double orp = TypedNumber(Param[10]->text());
        if (!std::isfinite(pHm) || !std::isfinite(pHs) || !std::isfinite(orp) || orp == 0 ||
            (pHm == 0 && pHs == 0)) {
            MsgBoxLogged(
                QStringLiteral("Pour dessiner le graphique Redox/pH il faut connaître le Redox et le pH !"),
                vbExclamation, windowTitle());
            return;
        }
        BarSizeFrame->show();
        BarStyleFrame->show();
        // Hiding this frame also silences Graph_MouseMove, whose table still holds points in the
        // scale of the history graph.
        HistoFrame->hide();
        GraphSize[1]->setChecked(true);
        GraphSize_Click(1);
        LogPicture& g = *Graph[1];
        // The scale is in units of pH and Redox: 0.7 from 7.8 to 8.5 plus margins of 0.05 and
        // 0.025 makes 0.775, and 500 from 100 to 600 plus 50 and 25 makes 575.
        g.Clear(0.775, 575);
        const double SW = g.ScaleWidth, SH = g.ScaleHeight;
        // The wide band from 28 to 42 goes first, then the brighter one from 31.5 to 38.5 over its
        // middle; the other way round, the wide band would cover it.
        for (int band = 0; band < 2; ++band) {
            const double low = band == 0 ? 28 : 28 + 14.0 / 4;
            const double high = band == 0 ? 42 : 42 - 14.0 / 4;
            const int colour = band == 0 ? Rgb(0, 200, 0) : Rgb(0, 255, 0);
            g.FilledArea(RedoxBand(low, high, SW, SH), colour);
        }
        for (int k = 0; k <= 7; ++k) {
            const double x = RedoxX(7.8 + k / 10.0, SW);
            g.Line(x, SH - 50, x, 25, k == 0 ? 0 : Rgb(100, 100, 100));
        }
        for (int k = 0; k <= 10; ++k) {
            const double yv = RedoxY(100 + 50 * k, SH);
            g.Line(0.05, yv, SW - 0.025, yv, k == 0 ? 0 : Rgb(100, 100, 100));
        }
        for (int k = 0; k <= 7; ++k) {
            const double pH = 7.8 + k / 10.0;
            const QString t = FormatNumber(pH, QStringLiteral("0.0"));
            g.Text(RedoxX(pH, SW) - g.TextWidth(t) / 2, SH - 50, t, 0);
        }
        g.Text(SW / 2 - g.TextWidth(QStringLiteral("pH")) / 2, SH - g.TextHeight(QStringLiteral("pH")),
               QStringLiteral("pH"), 0);
        for (int k = 0; k <= 10; ++k) {
            const QString t = Str(100 + 50 * k);
            g.Text(0.05 - 1.5 * g.TextWidth(t), RedoxY(100 + 50 * k, SH) - g.TextHeight(t) / 2, t, 0);
        }
        g.Text(0.0125, SH / 2, QStringLiteral("Redox"), 0);
        // The point's labels stand out: bold at 10 pt. The picture's own size comes back afterwards,
        // whatever happens while they are drawn.
        struct KeepFont {
            LogPicture& picture;
            const QFont font;
            ~KeepFont() { picture.ChartFont = font; }
        } keepFont{g, g.ChartFont};
        g.ChartFont.setPointSizeF(10);
        const double y = RedoxY(orp, SH);
        const double d = SW / 100;
        // Measured after the font size has changed, since the lines of text below are spaced by
        // it.
        const double th = g.TextHeight(QStringLiteral("pH"), true);
        double xm = 0, xs = 0;
        if (pHm > 0) {
            xm = RedoxX(pHm, SW);
            const QString a = QStringLiteral("pHm=") + FormatNumber(pHm, QStringLiteral("0.00"));
            // An ORP of 355 with a pH of 8.2 gives 560 / 29.58 + 16.4, written 35.3.
            const QString b =
                QStringLiteral("rH2=") + FormatNumber((orp + 205) / 29.58 + 2 * pHm, QStringLiteral("00.0"));
            g.Text(xm - g.TextWidth(a, true) - d, y - th / 2, a, 0, true);
            g.Text(xm - g.TextWidth(b, true) - d, y + th / 2, b, 0, true);
        }
        if (pHs > 0) {
            xs = RedoxX(pHs, SW);
            const QString a = QStringLiteral("pHs=") + FormatNumber(pHs, QStringLiteral("0.00"));
            const QString b =
                QStringLiteral("rH2=") + FormatNumber((orp + 205) / 29.58 + 2 * pHs, QStringLiteral("00.0"));
            g.Text(xs + d, y - th / 2, a, 0, true);
            g.Text(xs + d, y + th / 2, b, 0, true);
        }
        // With one pH missing, the box takes a width of one hundredth of the picture beside the
        // other. This waits until both abscissas have been worked out.
        if (pHm == 0)
            xm = xs - d;
        if (pHs == 0)
            xs = xm + d;
        const QString o = QStringLiteral("ORP=") + FormatNumber(orp, QStringLiteral("000"));
        g.Text((xm + xs) / 2, y - 1.5 * th, o, 0, true);
        // The white box runs from one pH to the other at the height of the Redox; its outline
        // comes second so that the filling does not cover it.
        g.FilledBox(xm, y - SH / 100, xs, y + SH / 100, Rgb(255, 255, 255));
        g.Box(xm, y - SH / 100, xs, y + SH / 100, 0, 2);
    });
}

// ---------------------------------------------------------------------------------------------
// Pictures

void LogBook::DrawLegend()
{
    const int w = Legend0->width();
    const int h = Legend0->height();
    QImage image = ScreenImage(*Legend0, Qt::white);
    QPainter p(&image);
    const double step = w / 120.0;
    for (int i = 0; i < 120; ++i) {
        const QColor colour = QColor::fromRgb(ColourToRgb(HsvToRgb(i, 100, 100)));
        // Each turn paints half a step from the left and its mirror from the right, so 120 turns
        // meet in the middle: at a width of 240 the last two strips start at 119 and 120. The
        // extra 0.5 overlaps the next strip and leaves no gap between them.
        p.fillRect(QRectF(i * step / 2, 0, step / 2 + 0.5, h), colour);
        p.fillRect(QRectF(w - (i + 1) * step / 2, 0, step / 2 + 0.5, h), colour);
    }
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(8);
    p.setFont(bold);
    p.setPen(QColor(0, 0, 255));
    const QFontMetricsF metrics(bold);
    // Text is placed by its baseline, hence the ascent: a height of 20 with letters 12 high and an
    // ascent of 9 puts it at 13.
    auto centred = [&](const QString& text, double x) {
        p.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2,
                           h / 2.0 - metrics.height() / 2 + metrics.ascent()),
                   text);
    };
    centred(QStringLiteral("OK"), w / 2.0);
    centred(QStringLiteral("Manque"), w / 4.0);
    centred(QStringLiteral("Excès"), 3 * w / 4.0);
    // The painter lets go of the image before the legend takes it.
    p.end();
    Legend0->Image = image;
    Legend0->update();
}

// Gathers what the bar graphs and the footer of the history draw from. Norms is taken as it
// stands, so SetNorms has to be called before.
Logbook::BarInputs LogBook::ChartInputs()
{
    BarInputs in;
    for (int i = 1; i <= kParams; ++i)
        in.values[size_t(i)] = LastValue(i);
    // Needs the loop above, which has filled values 4, 5 and 10.
    in.rh2 = ComputeRH2(in.values[4], in.values[5], in.values[10]);
    in.norms = Norms;
    in.goals = CurrentGoals();
    in.codes = ParamCodes;
    in.corrected = DataStyle[1]->isChecked();
    in.footerLeft = QStringLiteral("Log Book ") + G_Version;
    in.footerCentre = PublishName + QStringLiteral(" @ ") + Param[0]->text().left(10);
    in.footerRight = QStringLiteral("Le Forum Tirvane");
    return in;
}

void LogBook::DrawBar()
{
    const double s = TypedNumber(Param[3]->text());
    // An empty, zero or unreadable entry falls back on 35, so the norms are still worked out.
    SetNorms(s == 0 || !std::isfinite(s) ? 35.0f : float(s));
    // One set of inputs serves the three pictures, so that they show the same values.
    const BarInputs in = ChartInputs();
    DrawBarGraph(*Graph[1], 1, in);
    DrawBarGraph(*Graph[2], 2, in);
    DrawStrip(*Graph[3], in);
}
