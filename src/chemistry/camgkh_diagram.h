#pragma once

// The calcium, magnesium and alkalinity diagram without its window: where the target, the band and
// the axes lie for a given water, the label texts, the paired-box texts (dKH <-> ppm CaCO3, salinity
// <-> specific gravity <-> mass density) and the salinity searches behind the two density boxes.
// Everything works on numbers and plain texts so that it can be checked without drawing anything.

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

namespace CaMgKHDiagram {

constexpr double kPpmPerDKH = 17.848;
// Magnesium that matches a calcium in natural seawater.
constexpr double kMgPerCa = 3.118175435;
// The picture's user scale is (KHMax + 3) wide and this high; the plot runs from 20 to 220.
constexpr double kScaleHeight = 240;
constexpr double kPlotTop = 20;
constexpr double kPlotBottom = 220;
// Below these the window warns once the user has finished typing.
constexpr double kSalinityFloor = 30;
constexpr double kGravityFloor = 1.022;
// The density searches step the salinity by 0.1 from 0; they give up beyond this salinity, far past
// any water a reef keeper measures.
constexpr double kSearchCeiling = 200;

// What the drawing reads from the boxes.
struct Inputs {
    double salinity = 0; // Val(gKg)
    double kh = 0;       // Val(KH)
    double ca = 0;       // Val(Ca)
    double mg = 0;       // Val(Mg)
    bool caIsNumber = true;
    bool mgIsNumber = true;
    bool no3IsNumber = false; // "?" or empty: the target keeps its widest KH limit
    double no3 = 0;
};

Inputs InputsFromTexts(const QString& gKg, const QString& kh, const QString& ca, const QString& mg,
                       const QString& no3);

// A negative salinity, KH, calcium or magnesium cannot be drawn.
bool CanDraw(const Inputs& in);

// The largest water the diagram draws. Its axes and grid grow with the values, one stroke per 0.02
// dKH and one line per 25 mg/l: far beyond any aquarium they would take seconds for each keystroke.
constexpr double kLargestSalinity = 100; // g/kg
constexpr double kLargestKH = 50;        // dKH
constexpr double kLargestCa = 5000;      // mg/l
constexpr double kLargestMg = 15000;     // mg/l
// The French message for a value beyond those, or "" when the diagram can show the water.
QString TooLargeToDraw(const Inputs& in);

struct Geometry {
    int khMax = 15; // right end of the KH axis
    double k = 1;   // salinity factor
    double caMin = 300, caMax = 500;
    double khLo = 7, khHi = 11;
    double caLo = 380, caHi = 450;

    double ScaleWidth() const { return khMax + 3; }
    double X(double h) const { return 1.5 + h; }
    double Y(double c) const { return kPlotBottom - 200 * (c - caMin) / (caMax - caMin); }
    // Edges of the acceptable-calcium band at KH h.
    double BandLow(double h) const;
    double BandHigh(double h) const;
};

// The grey outside the band, each the outline of one area in user units, from KH 0 to the axis end:
// below the band (its lower edge, not below the lowest calcium) down to the KH axis, and above it
// (its upper edge, not above the highest calcium) up to the top of the plot. Filled as areas: close
// one-pixel strokes leave a column of white every few device pixels on a desktop scaled to 125 %.
std::vector<QPointF> GreyBelowBand(const Geometry& g);
std::vector<QPointF> GreyAboveBand(const Geometry& g);

// The diagram's layout for these inputs. The KH axis end is a 16-bit number: a KH beyond it raises
// RunError Overflow (the window refuses such a KH before, see TooLargeToDraw).
Geometry ComputeGeometry(const Inputs& in);

// Axis labels, each padded so that it starts the same distance left of its grid line.
QString KHAxisLabel(int h);
QString PpmAxisLabel(int h);
QString CaAxisLabel(double c);
QString MgAxisLabel(double c);

// The six numbers around the target: its KH edges, its calcium edges and their magnesium.
struct TargetCaptions {
    QString khLo, khHi, caLo, caHi, mgLo, mgHi;
};
TargetCaptions CaptionsOf(const Geometry& g);

// Paired boxes.
QString PpmTextFromKH(double kh);
QString KHTextFromPpm(double ppm);
QString GravityText(double sg);      // four decimals
QString MassDensityText(double rho); // one decimal
QString SalinityText(double s);      // one decimal

// Specific gravity and mass density of water of salinity s at temperature t.
double GravityAt(double s, double t);
double MassDensityAt(double s, double t);

// First salinity of 0, 0.1, 0.2, ... (by repeated addition) whose specific gravity, or mass density,
// reaches the value; nothing when even kSearchCeiling does not.
std::optional<double> SalinityForGravity(double sg, double t);
std::optional<double> SalinityForMassDensity(double rho, double t);

} // namespace CaMgKHDiagram
