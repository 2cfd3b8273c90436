/*
 * Sizes a calcium reactor from the tank's daily KH consumption and lays out the graph of outflow
 * KH against flow. The calculations rest on one balance: flow times the KH gained in the reactor
 * equals the tank's hourly consumption. OutflowKH, ChosenFlow and MinimumVolume each solve it for
 * a different unknown, and LayOutGraph draws it as a curve. The functions share no state, and
 * those that return an optional give nothing when the figures have no usable result.
 */
#include "reactor.h"

#include "shell/core/Numeric.h"

#include <QStringList>
#include <cmath>

namespace Reactor {

namespace {

bool Finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The leading-zero rule: 0.9 shows "0.9" rather than " .9".
QString WithLeadingZero(double value)
{
    QString s = Plain(value);
    if (value >= 0 && value < 1)
        s[0] = u'0';
    return s;
}

// A number joined into a message as the system writes it: no sign place, a zero before the point.
QString DefaultText(double value)
{
    QString s = Plain(value).trimmed();
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    else if (s.startsWith(QStringLiteral("-.")))
        s.insert(1, u'0');
    return s;
}

// Grid and label positions from `from` to `to` by `step`; a bounded count whatever the figures.
std::vector<double> Steps(double from, double to, double step)
{
    std::vector<double> out;
    for (int k = 0; k <= 1000; ++k) {
        const double v = from + k * step;
        if (v > to)
            break;
        out.push_back(v);
    }
    return out;
}

} // namespace

QString Plain(double value)
{
    return std::isfinite(value) ? Str(value) : QStringLiteral("?");
}

double RoundUp(double value, int decimals)
{
    const double k = std::pow(10.0, decimals);
    return Int(value * k + 0.5) / k;
}

QString ConsoppmText(double khPerDay)
{
    return Plain(Int(khPerDay * kPpmPerDKH + 0.5));
}

QString ConsoKHText(double ppmPerDay)
{
    const double kh = Int(ppmPerDay * 100 / kPpmPerDKH + 0.5) / 100;
    if (kh < 0 && kh > -1) // a negative consumption still reads as a number: "-0.5"
        return DefaultText(kh);
    return WithLeadingZero(kh);
}

QString KHppmText(double kh)
{
    return Plain(Int(kh * kPpmPerDKH + 0.5));
}

QString KHText(double ppm)
{
    return Plain(Int(ppm * 10 / kPpmPerDKH + 0.5) / 10);
}

std::optional<double> FreeCO2(double kh, double pH)
{
    if (!(kh > 0 && pH > 0))
        return std::nullopt;
    // The 44 here cancels against the one in the next line, leaving 12.839 × KH × 10^(6.37 - pH).
    // KH 7 at pH 8 gives about 2.1 mg/l.
    const double c = std::pow(10.0, 6.37 - pH) * (12.839 / 44 * kh);
    const double mg = Int(c * 44 * 10 + 0.5) / 10;
    if (!std::isfinite(mg))
        return std::nullopt;
    return mg;
}

double OutflowKH(double litres, double khPerDay, double flow, double tankKH)
{
    return RoundUp(litres * khPerDay / 24 / flow + tankKH, 1);
}

Consumption DailyConsumption(double ppmTank, double ppmOutflow, double flow)
{
    Consumption c;
    // mg/l times l/h times 24 gives mg per day, and the 1000 makes it grams. The CO2 below is one
    // mole for each mole of CaCO3, by their molar masses 44 and 100.1.
    c.caco3 = (ppmOutflow - ppmTank) * flow * 24 / 1000;
    c.co2 = 44 * c.caco3 / 100.1;
    c.bubbles = c.co2 * 3.47;
    return c;
}

std::optional<double> Acidification(double flow, double litres, double pHTank, double pHOutflow)
{
    const double f = 2 * flow / litres;
    // pH values can't be averaged, so the mixing is done on acidity and turned back by the
    // logarithm. With 2 l/h into 400 l, f is 0.01; a tank at pH 8.2 and an outflow at 6.5 give a
    // change of -0.17.
    const double h = std::pow(10.0, -pHOutflow) * f + std::pow(10.0, -pHTank) * (1 - f);
    if (!(h > 0) || !std::isfinite(h))
        return std::nullopt;
    const double d = -pHTank - Log10(h);
    const double r = RoundUp(d, 2);
    if (!std::isfinite(r))
        return std::nullopt;
    return r;
}

QString AcidificationText(double change)
{
    QString s = Plain(std::fabs(change)).trimmed();
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    // The sign goes on last, so that the test for a bare point above sees the digits alone: ".13"
    // becomes "0.13", then "-0.13".
    return change < 0 ? u'-' + s : s;
}

FlowRange AllowedFlow(double reactorLitres, double grain)
{
    // LayOutGraph works out the same two limits for qlow and qhigh, so a change here must be made
    // there too. A reactor of 2 l with grain 10 gets 1 to 3 l/h.
    const double low = reactorLitres / grain * 10 * 0.5;
    return {low, 3 * low};
}

QString FlowRangeMessage(const FlowRange& r, double reactorLitres)
{
    return QStringLiteral("Le débit du RAC doit être compris entre ") + Format3Sig(r.low / reactorLitres) +
           QStringLiteral(" et ") + DefaultText(r.high / reactorLitres) +
           QStringLiteral(" fois son volume par heure");
}

std::optional<double> MinimumVolume(double khPerDay, double litres, double grain, double tankKH)
{
    if (!(tankKH < kHighestOutflowKH))
        return std::nullopt;
    // The flow needed at 40 °KH, times grain / 10 for the volume, times 1.5. For 400 l using 0.9
    // °KH a day, grain 10 and a tank at 7, that is 15 / 33 × 1.5, shown as 0.7 l.
    const double v = RoundUp(khPerDay * 1.5 * litres * grain / 10 / 24 / (kHighestOutflowKH - tankKH), 1);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

double ChosenFlow(double litres, double khPerDay, double tankKH, double outflowKH)
{
    return RoundUp(litres * khPerDay / 24 / (outflowKH - tankKH), 1);
}

double ChosenVolume(double grain, double flow)
{
    // A flow of 10 / grain volumes per hour is the middle of the range AllowedFlow gives.
    return Int(grain * flow + 0.5) / 10;
}

std::optional<GraphLayout> LayOutGraph(double flow, double reactorLitres, double grain, double tankKH,
                                       double outflowKH, int widthTwips)
{
    GraphLayout g;
    g.qlow = reactorLitres * 0.5 / grain * 10;
    g.qhigh = reactorLitres * 1.5 / grain * 10;
    g.xmin = Int(Min(flow, g.qlow));
    g.xmax = -Int(-Max(flow, g.qhigh));
    // P stays constant along the curve KH = P / flow + tankKH, so the setting's own point lies on
    // it.
    g.P = (outflowKH - tankKH) * flow;
    if (!Finite({g.qlow, g.qhigh, g.xmin, g.xmax, g.P}) || g.xmax <= 0 || g.xmax <= g.xmin)
        return std::nullopt;
    // With the axis starting at no flow the curve begins where the outflow reaches 40 °KH: a tank
    // at 40 or more has no such point.
    if (g.xmin == 0 && !(tankKH < kHighestOutflowKH))
        return std::nullopt;
    // The curve falls as the flow grows when P is above 0, so its lowest KH is at xmax and its
    // highest at xmin. With P = 16, a tank at 7 and flows from 1 to 3, the axis runs from 12 to
    // 24.
    g.ymin = Int(g.P / g.xmax + tankKH);
    g.ymax = g.xmin == 0 ? kHighestOutflowKH : 1 + Int(g.P / g.xmin + tankKH);
    if (!Finite({g.ymin, g.ymax}) || g.ymax <= g.ymin)
        return std::nullopt;
    g.mx = (g.xmax - g.xmin) / 5;
    g.my = (g.ymax - g.ymin) / 5;
    g.SW = float(2 * g.mx + (g.xmax - g.xmin));
    g.SH = float(2 * g.my + (g.ymax - g.ymin));
    // Checked again because narrowing to float can overflow or reach zero.
    if (!Finite({g.SW, g.SH}) || !(g.SW > 0) || !(g.SH > 0))
        return std::nullopt;

    g.sx = Max(1.0, Int((g.xmax - g.xmin) / 10));
    g.sy = Max(1.0, Int((g.ymax - g.ymin) / 5));
    g.flows = Steps(g.xmin, g.xmax, g.sx);
    g.khs = Steps(g.ymin, g.ymax, g.sy);
    for (double x : g.flows) {
        QString t = Plain(x);
        if (t.size() < 3)
            t.prepend(u' ');
        g.flowLabels << t;
    }
    for (double y : g.khs) {
        g.khLabels << Plain(y);
        QString t = Plain(Int(y * kPpmPerDKH + 0.5));
        if (t.size() < 5)
            t.prepend(u' ');
        g.ppmLabels << t;
    }

    const double x0 = g.xmin == 0 ? g.P / (kHighestOutflowKH - tankKH) : g.xmin;
    // x0 is 0 when P is 0 on an axis starting at 0; dividing would then give NaN and lose the
    // curve.
    const double y0 = x0 == 0 ? g.ymax : g.P / x0 + tankKH;
    // User units per pixel, at 15 twips to the pixel.
    const double e = g.SW / (widthTwips / 15.0);
    if (Finite({x0, y0, e}) && e > 0) {
        double px = x0, py = y0;
        // One segment per pixel column: the count is the picture's width, whatever the figures.
        const double count = std::floor((g.xmax - (x0 + e)) / e);
        for (int k = 0; k <= count && k <= 4 * widthTwips / 15; ++k) {
            const double x = x0 + e * (k + 1);
            const double y = g.P / x + tankKH;
            // Both ends must lie within the limits, so a segment that straddles one counts as
            // outside.
            g.curve.push_back({px, py, x, y, px >= g.qlow && x <= g.qhigh});
            px = x;
            py = y;
        }
    }
    g.markX = flow;
    g.markY = outflowKH;
    g.markRadius = 4 * e;
    return g;
}

} // namespace Reactor
