#include "pumpgraph.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace Pumps {

GraphExtents ExtentsOf(const PumpTable& table, const std::vector<int>& pumps)
{
    GraphExtents x;
    for (int d : pumps) {
        x.W = Max(x.W, double(table[d].ZeroHeadFlow));
        x.H = Max(x.H, double(table[d].ShutOffHead));
        x.E = Max(x.E, double(table[d].BestEfficiency));
    }
    return x;
}

double FlowStep(double W)
{
    return W > 12000 ? 2000 : 1000;
}

std::vector<double> GridFlows(double W)
{
    std::vector<double> v;
    const double step = FlowStep(W);
    for (double x = 0; x <= W; x += step)
        v.push_back(x);
    return v;
}

std::vector<double> GridHeads(double H)
{
    std::vector<double> v;
    for (double h = 0; h <= H; h += 100)
        v.push_back(h);
    return v;
}

QString FlowNumber(double flow)
{
    return SignPlaceText(flow);
}

QString HeadNumber(double head)
{
    return SignPlaceText(head).rightJustified(5, u' ', false);
}

std::vector<QPointF> CurvePoints(const PumpEntry& p)
{
    std::vector<QPointF> v{QPointF(p.ZeroHeadFlow, 0)};
    const int top = int(Int(double(p.ShutOffHead)));
    for (int k = 0; k <= top; ++k)
        v.emplace_back(PumpCurve(p, k), k);
    return v;
}

std::vector<QPointF> EfficiencyPoints(const PumpEntry& p, double H, double E)
{
    std::vector<QPointF> v;
    if (!(E > 0) || p.Power == 0)
        return v;
    v.emplace_back(p.ZeroHeadFlow, 0);
    const int top = int(Int(double(p.ShutOffHead)));
    for (int k = 0; k <= top; ++k) {
        const double f = PumpCurve(p, k);
        const double e = 9.81 * k * f / 3600 / p.Power;
        v.emplace_back(f, e * H / E);
    }
    return v;
}

std::vector<QPointF> PipingPoints(const Piping& piping, double height, double W)
{
    std::vector<QPointF> v{QPointF(0, height)};
    for (double q = 1; q <= W; q += 10)
        v.emplace_back(q, height + piping.HeadLoss(q));
    return v;
}

std::optional<QPointF> OperatingPoint(const PumpEntry& curve, double topHead, const Piping& piping,
                                      double height)
{
    const int top = int(Int(Min(topHead, 32767.0)));
    for (int k = 0; k <= top; ++k) {
        const double f = PumpCurve(curve, k);
        if (!(f > 0))
            return std::nullopt;
        if (k >= height + piping.HeadLoss(f))
            return QPointF(f, k);
    }
    return std::nullopt;
}

namespace {

QString Name(const PumpEntry& p)
{
    auto trimmedRight = [](QString t) {
        while (t.endsWith(u' '))
            t.chop(1);
        return t;
    };
    return trimmedRight(p.Brand) + u' ' + trimmedRight(p.Model);
}

QString Duty(double flow, double head, double V)
{
    QString t = FormatNumber(flow, QStringLiteral("0")) + QStringLiteral(" l/h");
    if (V > 0)
        t += QStringLiteral(" (") + FormatNumber(flow / V, QStringLiteral("0.0")) + u')';
    return t + QStringLiteral(" @ ") + FormatNumber(head, QStringLiteral("0")) + QStringLiteral(" cm");
}

} // namespace

QString FullPowerLabel(const PumpEntry& p, double flow, double head, double V)
{
    return Name(p) + QStringLiteral(" 100%") + SignPlaceText(p.Power) + QStringLiteral("W ") +
           Duty(flow, head, V);
}

QString ReducedLabel(const PumpEntry& p, double s, double flow, double head, double V)
{
    return Name(p) + u' ' + FormatNumber(s, QStringLiteral("0%")) + u' ' +
           FormatNumber(p.Power * s, QStringLiteral("0")) + QStringLiteral("W ") + Duty(flow, head, V);
}

} // namespace Pumps
