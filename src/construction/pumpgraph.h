#pragma once

// What the pump curve graph draws, in its own units: flows in l/h across, heads in cm up. The window
// maps these onto its picture; here are the extents, the grid, the curves as chains of points, the
// operating points and their labels. No widgets here.

#include "headloss.h"
#include "pumpcatalogue.h"

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

namespace Pumps {

struct GraphExtents {
    double W = 0; // largest zero-head flow, l/h
    double H = 0; // largest shut-off head, cm
    double E = 0; // largest best efficiency, %
};
GraphExtents ExtentsOf(const PumpTable& table, const std::vector<int>& pumps);

double FlowStep(double W);
std::vector<double> GridFlows(double W);
std::vector<double> GridHeads(double H);
QString FlowNumber(double flow); // " 1000"
QString HeadNumber(double head); // "  100"

// Points (flow, head). The pump curve from its zero-head flow, one point per cm of head.
std::vector<QPointF> CurvePoints(const PumpEntry& p);
// The efficiency drawn against the head axis: the highest best efficiency E reaches the head H.
// Empty when E is 0 (no pump with an efficiency: nothing to scale it by).
std::vector<QPointF> EfficiencyPoints(const PumpEntry& p, double H, double E);
// The pipe's characteristic: the height at zero flow, then every 10 l/h from 1 up to W.
std::vector<QPointF> PipingPoints(const Piping& piping, double height, double W);

// Where the curve `curve` first reaches the pipe's characteristic, searching every cm of head from 0
// to `topHead`. The search stops without a point when the curve's flow falls to 0 first.
std::optional<QPointF> OperatingPoint(const PumpEntry& curve, double topHead, const Piping& piping,
                                      double height);

// The boxed label of an operating point at full power, or at the setting s (< 1 or 1 again for the
// second label of "Débit OK"). A tank volume of 0 leaves out the turnover.
QString FullPowerLabel(const PumpEntry& p, double flow, double head, double V);
QString ReducedLabel(const PumpEntry& p, double s, double flow, double head, double V);

} // namespace Pumps
