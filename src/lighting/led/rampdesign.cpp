/*
 * Sizes an LED ramp from the tank down to its drivers. ComputeGeometry gives the flux and minimum
 * counts, the column functions the electrical figures per LED, and DiscreteCounts and the
 * multichip functions the split between two colours. DriverLayouts lists the ways to feed a
 * column; its list goes to MinimumCost, and both results to ScreenLine and PrinterValues. Several
 * figures are read back from their rounded text, so they agree with what is displayed. The
 * functions share only constant tables.
 */
#include "rampdesign.h"

#include "ledelectrical.h"
#include "shell/core/Numeric.h"
#include "shell/formulas/LightFormulas.h"

#include <cmath>

namespace Ramp {

namespace {

// Int rounds down, so negating before and after rounds up: 2.1 gives 3, and a whole number stays
// as it is.
double Ceiling(double x)
{
    return -Int(-x);
}

// Three significant digits; a value that is no finite number (a size beyond every number) shows
// nothing rather than stopping the window.
QString Sig(double v)
{
    return std::isfinite(v) ? Format3Sig(v) : QString();
}

} // namespace

double TwentyKShare(double t)
{
    // The cubic rises over the whole range used, from 0.05 at t = 10 to 99.86 at t = 20, which
    // round to 0% and 100%.
    return 0.0744 * t * t * t - 4.1932 * t * t + 83.697 * t - 492;
}

Geometry ComputeGeometry(double length, double width, double lux, double lens, double height, double cct)
{
    Geometry g;
    g.surface = length * width / 10000;
    g.KS = Str(Int(g.surface * 100 + 0.5) / 100);
    g.Flux = Sig(lux * g.surface);
    // lens is the full beam angle in degrees, and lens / 360 × π is half of it in radians. 90° at
    // a height of 30 cm lights a circle of 60 cm, kept to one decimal.
    g.Dia = Str(Int(2 * height * std::tan(lens / 360 * 3.14159) * 10 + 0.5) / 10);
    const double dia = Val(g.Dia);
    // A diameter that rounds to 0 leaves no circle to count with: the counts stay empty.
    if (dia != 0 && std::isfinite(dia)) {
        // One circle per diameter: a 120 × 50 cm tank with 60 cm circles needs 2 × 1.
        const double l1 = Ceiling(length / dia), w1 = Ceiling(width / dia);
        const double root2 = std::pow(2.0, 0.5);
        // Spacing by diameter / √2 puts the inscribed squares edge to edge, so the circles leave
        // no gaps: the same tank needs 3 × 2.
        const double l2 = Ceiling(root2 * length / dia), w2 = Ceiling(root2 * width / dia);
        g.LEDmin1 = {Str(l1 * w1), Str(l1), Str(w1)};
        g.LEDmin2 = {Str(l2 * w2), Str(l2), Str(w2)};
    }
    const double share = Int(TwentyKShare(cct / 1000) + 0.5);
    g.MCratio[2] = Str(share);
    // Taken from the rounded share so that the two percentages add up to 100: at 15 000 K they are
    // 71 and 29.
    g.MCratio[1] = Str(100 - Val(g.MCratio[2]));
    return g;
}

QString MultichipMixCct(double power20k, double powerTotal)
{
    QString text = QStringLiteral("20 000");
    // Inverts TwentyKShare by trying 500 K steps and keeping the first whose share reaches the
    // actual one: 71 W of 100 W gives 15 000 K. A share above 99.86% matches no step and keeps the
    // 20 000 text.
    for (int i = 0; i <= 20; ++i) {
        const double t = 10 + 0.5 * i;
        if (100 * power20k / powerTotal <= TwentyKShare(t))
            return Format3Sig(1000 * t);
    }
    return text;
}

double MultichipEfficacy(double t)
{
    return 0.1621 * t * t - 6.4616 * t + 137.47;
}

ColumnFigures DiscreteColumn(double voltageFactor, double efficacy, double currentMa)
{
    const double i = currentMa / 1000;
    const double v = Led::LedVoltageModel(voltageFactor, i);
    ColumnFigures c;
    c.voltage = Sig(v);
    c.power = Sig(i * v);
    // Derates by the power as shown, whereas MultichipColumn uses the unrounded power of a single
    // chip.
    c.efficacy = Sig(efficacy * Led::EfficacyDerating(Val(c.power)));
    return c;
}

ColumnFigures MultichipColumn(const MultichipType& type, double currentMa, double t)
{
    // The strings share the current equally: 1500 mA over 5 strings is 0.3 A each.
    const double i = currentMa / type.parallel / 1000;
    const double v = Led::LedVoltageModel(1.086, i);
    ColumnFigures c;
    c.voltage = Sig(type.series * v);
    c.power = Sig(Val(c.voltage) * currentMa / 1000);
    c.efficacy = Sig(MultichipEfficacy(t) * Led::EfficacyDerating(v * i));
    return c;
}

MultichipSolution SolveMultichipPower(const MultichipType& type, double power)
{
    MultichipSolution s;
    // Bounded like every search: the model voltage falls to 0 near 11.8 A per string.
    for (int steps = 0; steps < 20000; ++steps) {
        // The start values give a power of 0, so any power from 0 up takes at least one step. The
        // search stops at the first current whose power exceeds the request, not at the last one
        // below it.
        if (!(type.series * s.chipVoltage * s.stringCurrent * type.parallel <= power && s.chipVoltage > 0))
            break;
        s.stringCurrent += 0.001;
        s.chipVoltage = Led::LedVoltageModel(1.086, s.stringCurrent);
    }
    return s;
}

QString DiscreteLimitMessage(double maxCurrent)
{
    return QStringLiteral("Le courant ne peut pas dépasser ") + Str(maxCurrent) + QStringLiteral(" mA.");
}

QString MultichipLimitMessage(double watts)
{
    // Str supplies the blank before a positive number, so the text ends without one.
    return QStringLiteral("La puissance ne peut pas dépasser") + Str(watts) + QStringLiteral(" W.");
}

std::optional<DiscreteMix> DiscreteCounts(double flux, double p1, double e1, double p2, double e2, double cct)
{
    // The negated comparisons also refuse NaN, and the divisions below rely on these values being
    // positive.
    if (!(p1 > 0 && p2 > 0) || !(e1 > 0 && e2 > 0) || !(flux > 0) || !std::isfinite(flux))
        return std::nullopt;
    DiscreteMix m;
    // The first pass takes the extra 0.1 off again, so the search starts with white alone giving
    // the whole flux, or with one LED if that is more.
    double nw = Max(1.0, flux / (p1 * e1)) + 0.1;
    double fw = 0, fb = 0;
    // The blue fraction grows at each pass and the mix leaves the band before it reaches 0.69; the
    // bound guards a count so large that 0.1 steps would take too long.
    for (int pass = 0; pass < 100000; ++pass) {
        // Each pass hands the flux of 0.1 white LED to the blue. With 6000 lm and 300 lm per white
        // LED it starts at 20 and moves 30 lm a pass, until the mix reaches cct or has no colour
        // temperature.
        nw -= 0.1;
        fw = nw * p1 * e1;
        fb = flux - fw;
        const float c = MixCct(float(fb / (fb + fw)));
        if (!(c < cct && c > 0))
            break;
    }
    m.white = nw;
    // The design holds at least one blue LED, even when the flux left for blue is less than it
    // gives.
    m.blue = Max(1.0, fb / (p2 * e2));
    m.whiteShare = p1 * m.white / (p2 * m.blue + p1 * m.white);
    return m;
}

std::vector<DriverLayout> DriverLayouts(int n, double v, double ma)
{
    std::vector<DriverLayout> out;
    if (n < 1 || n > kMaxLayoutLeds)
        return out;
    for (int d = 1; d <= n; ++d) {
        // Only exact divisors are kept, so every driver feeds the same number of LEDs; the same
        // holds for the strings below.
        if (n % d != 0)
            continue;
        const int m = n / d;
        for (int s = m; s >= 1; --s) {
            // A string must exceed 9 V, unless it holds all the LEDs, so that a single LED still
            // gets a layout. At 3 V, three in series are refused and four accepted.
            if (m % s != 0 || !(s * v > 9 || s >= n))
                continue;
            const int g = m / s;
            // A 10% margin: four LEDs of 3.2 V need 14.08 V and take the 15 V driver.
            const double vreq = 1.1 * s * v;
            bool found = false;
            for (int k = 0; k < int(kDriverVolts.size()) && !found; ++k) {
                if (kDriverVolts[size_t(k)] < vreq)
                    continue;
                // Power is counted at the driver's voltage, not the LEDs': two groups at 700 mA on
                // 15 V need 21 W, so the 25 W driver is taken. Both tables ascend, so the first
                // match is the smallest. If no driver is strong enough, the layout is left out.
                const double p = g * ma * kDriverVolts[size_t(k)] / 1000;
                for (int j = 0; j < int(kDriverWatts.size()); ++j) {
                    if (kDriverWatts[size_t(j)] >= p) {
                        out.push_back({d, g, s, j, k, kDriverCost[size_t(j)] * d});
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    return out;
}

int MinimumCost(const std::vector<DriverLayout>& layouts)
{
    // 0 means nothing found yet, which works because every cost in the table is positive. An empty
    // list returns 0, which must not reach the functions that divide by minCost.
    int min = 0;
    for (const DriverLayout& l : layouts)
        if (l.cost < min || min == 0)
            min = l.cost;
    return min;
}

QString ScreenLine(const DriverLayout& l, int minCost)
{
    // Cost relative to the cheapest layout: 22 against 11 shows 200%.
    QString s = RightAlignText(Int(100.0 * l.cost / minCost + 0.5), 5) + u'%';
    s += RightAlignText(l.drivers, 3) + QStringLiteral(" Driver");
    // Both endings have the same length, so the columns after them line up.
    s += l.drivers > 1 ? QStringLiteral("s P=") : QStringLiteral("  P=");
    s += RightAlignText(kDriverWatts[size_t(l.driver)], 3) + QStringLiteral("W V=");
    s += RightAlignText(kDriverVolts[size_t(l.volts)], 2) + QStringLiteral("V ");
    if (l.groups != 1 && l.series != 1)
        s += RightAlignText(l.groups, 3) + QStringLiteral(" groupes // de") + RightAlignText(l.series, 3) +
             QStringLiteral(" en série");
    else if (l.groups != 1)
        s += RightAlignText(l.groups, 3) + QStringLiteral(" LEDs en parallèle");
    else if (l.series != 1)
        s += RightAlignText(l.series, 3) + QStringLiteral(" LEDs en série");
    else
        s += QStringLiteral("une LED par driver");
    return s;
}

namespace {

// Whole amperes keep four characters: " 1.0".
QString Amperes(double value)
{
    QString t = RightAlignText(value, 4);
    // A whole number comes padded to four characters; its last two are kept to make room for the
    // decimal, so 12 becomes "12.0".
    if (!t.contains(u'.'))
        t = t.right(2) + QStringLiteral(".0");
    return t + u'A';
}

} // namespace

QStringList PrinterValues(const DriverLayout& l, int minCost, double v, double ma)
{
    const int watts = kDriverWatts[size_t(l.driver)], volts = kDriverVolts[size_t(l.volts)];
    // The order must match kPrinterColumns. The fifth value is the driver's current, 25 W at 15 V
    // giving 1.7 A; the last is the current the groups draw, 2 × 700 mA giving 1.4 A.
    return {RightAlignText(Int(100.0 * l.cost / minCost + 0.5), 5) + u'%',
            RightAlignText(l.drivers, 3),
            RightAlignText(watts, 3) + u'W',
            RightAlignText(volts, 2) + u'V',
            Amperes(Int(watts * 10.0 / volts + 0.5) / 10),
            RightAlignText(l.groups, 3),
            RightAlignText(l.series, 3),
            RightAlignText(Int(v * 10 * l.series + 0.5) / 10, 4) + u'V',
            Amperes(Int(ma * 10 * l.groups / 1000 + 0.5) / 10)};
}

QString ClipboardText(const QStringList& lines)
{
    QString text;
    for (QString line : lines) {
        // Pairs go first, so that only an odd dot is left for the second removal. In the other
        // order "LED .... 12" would keep a dot before the 12.
        line.remove(QStringLiteral(".."));
        line.remove(QStringLiteral(". "));
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace Ramp
