#pragma once

// The calcium reactor without its window: the two KH units (°KH and mg/l CaCO3, 17.85 apart), the
// outflow KH a flow needs to cover the tank's daily consumption, the flow range a reactor volume and
// grain size allow, the smallest sound reactor, free CO2, daily CaCO3 and CO2, the bubble rate and
// the fall of the tank's pH under the acid outflow; and where the outlet KH graph puts everything.
// Texts are the ones the window shows; "?" stands for a figure out of reach.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Reactor {

constexpr double kPpmPerDKH = 17.85;
constexpr double kHighestOutflowKH = 40;

// Plain number text of a finite value, "?" otherwise.
QString Plain(double value);
// Rounded half up to 10^-decimals (Int(x × 10^k + 0.5) / 10^k).
double RoundUp(double value, int decimals);

QString ConsoppmText(double khPerDay); // 0.9 → " 16"
QString ConsoKHText(double ppmPerDay); // 16 → "0.9", 36 → " 2.02"
QString KHppmText(double kh);          // 7 → " 125"
QString KHText(double ppm);            // 125 → " 7"

// Free CO2 in mg/l, rounded to 0.1; nothing unless KH and pH are both above 0.
std::optional<double> FreeCO2(double kh, double pH);

// The outflow KH for a flow, rounded to 0.1: the tank's V × C / 24 °KH-litres per hour brought by Q.
double OutflowKH(double litres, double khPerDay, double flow, double tankKH);

struct Consumption {
    double caco3, co2, bubbles; // g/day, g/day, bubbles/min (not rounded)
};
Consumption DailyConsumption(double ppmTank, double ppmOutflow, double flow);

// The change of the tank's pH when the outflow mixes in, rounded to 0.01; nothing when the mixing has
// no meaning (a flow of more than half the tank per hour, a mixture without acidity).
std::optional<double> Acidification(double flow, double litres, double pHTank, double pHOutflow);
// "-0.13" for a fall, "0" for none, "0.05" for a rise, "-1.5" for a large fall.
QString AcidificationText(double change);

// The flow range of a reactor volume for a grain factor (5, 10, 15), in l/h.
struct FlowRange {
    double low, high;
};
FlowRange AllowedFlow(double reactorLitres, double grain);
// "Le débit du RAC doit être compris entre 0.5 et 1.5 fois son volume par heure"
QString FlowRangeMessage(const FlowRange& r, double reactorLitres);
// One and a half times the reactor volume that keeps the outflow at 40 °KH, rounded to 0.1;
// nothing for a tank at 40 °KH or above, which no reactor can raise.
std::optional<double> MinimumVolume(double khPerDay, double litres, double grain, double tankKH);

// "Choisir": the flow that brings the tank from 7 to 15 °KH, and the reactor it renews 10/G times an hour.
double ChosenFlow(double litres, double khPerDay, double tankKH, double outflowKH);
double ChosenVolume(double grain, double flow);

// The outlet KH graph: the outflow KH against the flow for a fixed daily consumption.
struct GraphLayout {
    double qlow = 0, qhigh = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double P = 0; // (KH2 − KH1) × Q, °KH·l/h
    double mx = 0, my = 0;
    float SW = 0, SH = 0;      // the picture's user scale
    double sx = 1, sy = 1;     // grid steps
    std::vector<double> flows; // grid lines and labels, left to right
    std::vector<double> khs;   // grid lines and labels, bottom to top
    QStringList flowLabels, khLabels, ppmLabels;
    struct Segment {
        double x1, y1, x2, y2;
        bool inRange; // green inside the grain's flow range, red outside

        bool operator==(const Segment&) const = default;
    };
    std::vector<Segment> curve;
    double markX = 0, markY = 0, markRadius = 0; // the setting's circle, in user units

    bool operator==(const GraphLayout&) const = default;
    double X(double flow) const { return mx + (flow - xmin); }
    double Y(double kh) const { return SH - my - (kh - ymin); }
};
// Nothing when the drawing has no scale (no flow, a tank at 40 °KH or above, figures out of reach).
// widthTwips: the picture's outer width, which sets the curve's one-pixel step.
std::optional<GraphLayout> LayOutGraph(double flow, double reactorLitres, double grain, double tankKH,
                                       double outflowKH, int widthTwips);

} // namespace Reactor
