/*
 * Draws the measured parameters on a canvas, either as a bar chart around their norms or as a
 * strip of coloured cells. Each drawing reads its canvas size, calls Clear to set the scale, then
 * places everything in those units, later strokes covering earlier ones. A bar starts from the
 * centre line and shows the deviation from the middle of the norms, except for a parameter whose
 * middle norm is 0, which rises from the bottom line. Missing values get no bar and no cell. The
 * height functions keep bars inside the plot, and both drawings share the footer.
 */
#include "barchart.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"

#include <algorithm>
#include <cmath>

namespace Logbook {

namespace {

constexpr int kGrid = Rgb(200, 200, 200);
constexpr int kBounds = Rgb(128, 0, 0);
constexpr int kFrame = Rgb(150, 150, 255);
constexpr int kFrameLight = Rgb(230, 230, 255);

bool IsZeroGoal(const BarInputs& in, int i)
{
    return in.norms.mid[size_t(i)] == 0;
}

int ColourOf(const BarInputs& in, int i)
{
    return int(NormColour(in.norms, in.goals, i, Str(in.values[size_t(i)])));
}

// Leading spaces would count in TextWidth and shift a centred number to the right.
QString Trimmed(const QString& text)
{
    QString t = text;
    while (t.startsWith(u' '))
        t.remove(0, 1);
    return t;
}

// DecArrondi needs a non-zero reference to round against, so an upper norm that is 0 or not finite
// is replaced by 999.
double Reference(const BarInputs& in, int i)
{
    const double h = in.norms.high[size_t(i)];
    return h != 0 && std::isfinite(h) ? h : 999;
}

void Frame(ChartCanvas& c, double sw, double sh)
{
    c.Box(0, 0, sw - 1, sh - 1, kFrame, 3);
    // Drawn after the box, the light lines cover its top and left edges.
    c.Line(0, 0, sw, 0, kFrameLight, 3);
    c.Line(0, 0, 0, sh, kFrameLight, 3);
}

} // namespace

int BarHeight(double value, double centre, double halfRange, int plotHeight)
{
    const double h = Int((value - centre) * (plotHeight / 2.0) / halfRange + 0.5);
    if (!std::isfinite(h))
        return value >= centre ? plotHeight / 2 : -plotHeight / 2;
    return int(std::clamp(h, -plotHeight / 2.0, plotHeight / 2.0));
}

// Height from the bottom line, never negative. With an upper norm of 10 and a plot of 200, the
// value 5 gives Int(99.5), so 99; the value 0 falls below 0 and is clamped. An upper norm of 0
// gives a full bar for a positive value and none otherwise.
int ZeroGoalBarHeight(double value, double high, int plotHeight)
{
    const double h = Int(value * plotHeight / high - 0.5);
    if (!std::isfinite(h))
        return value > 0 ? plotHeight : 0;
    return int(std::clamp(h, 0.0, double(plotHeight)));
}

QString PercentLabel(int k)
{
    return Str(k).rightJustified(5, u' ') + u'%';
}

int Rh2Colour(float rh2)
{
    // Exactly 28 is still red.
    return rh2 > 28 ? Rgb(0, 255, 0) : Rgb(255, 0, 0);
}

void DrawFooter(ChartCanvas& c, double sw, double sh, const BarInputs& in)
{
    c.Text(0, sh - c.TextHeight(in.footerLeft), in.footerLeft, 0);
    c.Text(sw / 2 - c.TextWidth(in.footerCentre) / 2, sh - c.TextHeight(in.footerCentre), in.footerCentre, 0);
    c.Text(sw - c.TextWidth(in.footerRight), sh - c.TextHeight(in.footerRight), in.footerRight, 0);
}

void DrawBarGraph(ChartCanvas& c, int index, const BarInputs& in)
{
    const int H = int(c.PixelHeight());
    const int W = int(c.PixelWidth());
    // The margins are added to the pixel size to make the scale, so the plot itself is W by H
    // units. For index 1 with W 600 and H 300, they are 40 and 50, and the scale is 680 by 400.
    const double mx = index == 1 ? W / 15.0 : W / 8.0;
    const double my = index == 1 ? H / 6.0 : H / 4.0;
    const double sw = W + 2 * mx;
    const double sh = H + 2 * my;
    c.Clear(sw, sh);
    const double yb = sh - my;
    // Turns a percentage into a height on the chart: with H 300 and sh 400, 100 falls at 50, the
    // top margin, and -100 at 350, the bottom line.
    auto y = [&](double k) { return sh / 2 - k * H / 200.0; };
    const double cw = (sw - mx) / 12.67;
    const int gridStep = index == 1 ? 20 : 25;
    for (int k = -100; k <= 100; k += gridStep)
        c.Line(mx, y(k), sw, y(k), kGrid);
    // The reference line: the centre line, down to the bottom line across zero-goal columns.
    double px = mx, py = sh / 2;
    for (int i = 1; i <= kParams; ++i) {
        const double yr = IsZeroGoal(in, i) ? yb : sh / 2;
        const double x1 = mx + (sw - mx) * (i - 1) / 13;
        const double x2 = mx + (sw - mx) * i / 13;
        // x1 is where the previous column ended, so this stroke is the vertical step between two
        // levels, of no length when they are equal.
        c.Line(px, py, x1, yr, 0);
        c.Line(x1, yr, x2, yr, 0);
        px = x2;
        py = yr;
    }
    for (int i = 1; i <= kParams; ++i) {
        const double x0 = mx + (i - 1) * cw;
        const double xc = x0 + cw / 4;
        const double v = in.values[size_t(i)];
        const double low = in.norms.low[size_t(i)];
        const double high = in.norms.high[size_t(i)];
        // The norms land on the 100 and -100 lines: with 8 and 10, the centre is 9 and half is 1,
        // so 9.5 stands on the 50 line.
        const double centre = (low + high) / 2;
        const double half = (high - low) / 2;
        if (in.values[size_t(i)] != MissingValue) {
            const int colour = ColourOf(in, i);
            const bool zero = IsZeroGoal(in, i);
            int h;
            if (zero) {
                h = ZeroGoalBarHeight(v, high, H);
                c.FilledBox(x0, yb, x0 + cw / 2, yb - h, colour, in.corrected);
            } else {
                h = BarHeight(v, centre, half, H);
                // Below the centre h is negative, so the box extends downwards.
                c.FilledBox(x0, sh / 2, x0 + cw / 2, sh / 2 - h, colour, in.corrected);
            }
            const QString t = Trimmed(DecArrondi(v, Reference(in, i)));
            const double th = c.TextHeight(t, true);
            // The number sits beyond the bar's end: above a rising bar, below a falling one.
            double ty = zero ? yb - h - th : (v >= centre ? sh / 2 - h - th : sh / 2 - h);
            ty = Min(ty, yb - th);
            // A full bar would push its number into the top margin, over the names and bounds; it
            // is brought back inside the plot.
            ty = Max(ty, my);
            c.Text(xc - c.TextWidth(t, true) / 2, ty, t, 0, true);
        }
        c.Text(xc - c.TextWidth(in.codes[size_t(i)], true) / 2, 0, in.codes[size_t(i)], 0, true);
        if (index == 1) {
            const QString lo = Trimmed(DecArrondi(low, Reference(in, i)));
            const QString hi = Trimmed(DecArrondi(high, Reference(in, i)));
            c.Text(xc - c.TextWidth(lo) / 2, sh - 2 * c.TextHeight(lo), lo, kBounds);
            c.Text(xc - c.TextWidth(hi) / 2, c.TextHeight(hi), hi, kBounds);
        }
        if (!IsZeroGoal(in, i)) {
            const QString t = Trimmed(DecArrondi(centre, Reference(in, i)));
            const bool above = in.values[size_t(i)] != MissingValue && v > SafeVal(t);
            c.Text(xc - c.TextWidth(t) / 2, above ? sh / 2 - c.TextHeight(t) : sh / 2, t, kBounds);
        }
    }
    // The smaller chart labels every other grid line: steps of 50 against a grid of 25.
    const int labelStep = index == 1 ? 20 : 50;
    for (int k = -100; k <= 100; k += labelStep) {
        const QString t = PercentLabel(k);
        c.Text(0, y(k) - c.TextHeight(t) / 2, t, 0);
    }
    DrawFooter(c, sw, sh, in);
    // The frame comes last, over the grid lines that run to the right edge.
    if (index == 2)
        Frame(c, sw, sh);
}

void DrawStrip(ChartCanvas& c, const BarInputs& in)
{
    const double sw = c.PixelWidth();
    const double sh = c.PixelHeight();
    c.Clear(sw, sh);
    Frame(c, sw, sh);
    // Values are counted first because the cell width depends on how many will be shown.
    int n = in.rh2 != MissingValue ? 1 : 0;
    for (int i = 1; i <= kParams; ++i)
        if (in.values[size_t(i)] != MissingValue)
            ++n;
    // Four values on 600 units get 150 each; with none, the division is avoided and only the frame
    // and footer appear.
    const double w = n > 1 ? sw / n : sw;
    int x = 0;
    // The extra turn after the last parameter is for rH2, which is kept outside the values array.
    for (int i = 1; i <= kParams + 1; ++i) {
        const bool isRh2 = i == kParams + 1;
        const float v = isRh2 ? in.rh2 : in.values[size_t(i)];
        if (v == MissingValue)
            continue;
        // x counts the cells drawn, not the parameters, so missing values leave no gap: the second
        // cell of width 150 is centred at 225.
        ++x;
        const double cx = (x - 0.5) * w;
        const QString label = isRh2 ? QStringLiteral("rH2") : in.codes[size_t(i)];
        c.Text(cx - c.TextWidth(label) / 2, 0, label, 0);
        int colour;
        if (isRh2)
            colour = Rh2Colour(v);
        else if (IsZeroGoal(in, i))
            colour =
                int(DeviationColour(Str(v), (in.norms.low[size_t(i)] + in.norms.high[size_t(i)]) / 2, 0));
        else
            colour = ColourOf(in, i);
        c.FilledBox(cx - 0.45 * w, 2 * sh / 3, cx + 0.45 * w, sh / 3, colour, in.corrected);
        const QString t = Trimmed(isRh2 ? DecArrondi(v, 28) : DecArrondi(v, Reference(in, i)));
        // A hatched cell lets the background through, so its number is black rather than
        // contrasted with the fill.
        c.Text(cx - c.TextWidth(t) / 2, sh / 3, t, in.corrected ? 0 : ContrastTextColour(colour));
    }
    DrawFooter(c, sw, sh, in);
}

} // namespace Logbook
