#pragma once

// The LED ramp designer's computation: the tank geometry and the minimum LED counts, the power split
// of two multichip colours for a colour temperature, the electrical model of a discrete LED column
// and of a multichip column, the discrete white/royal-blue mix for a colour temperature, and the
// driver layouts that feed a column. Plain functions on numbers and texts.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace Ramp {

// The multichip LED types: chips in series, strings in parallel, rated power.
struct MultichipType {
    const char* name;
    int series;
    int parallel;
    double watts;
};
constexpr std::array<MultichipType, 5> kMultichips = {{{"10W 3px3s", 3, 3, 10},
                                                       {"20W 3px3s", 3, 3, 20},
                                                       {"20W 5px4s", 4, 5, 20},
                                                       {"30W 3px10s", 10, 3, 30},
                                                       {"50W 5px10s", 10, 5, 50}}};

// Driver output voltages (ascending) and driver powers with their relative costs (ascending power).
constexpr std::array<int, 9> kDriverVolts = {12, 15, 20, 24, 30, 36, 42, 48, 54};
constexpr std::array<int, 22> kDriverWatts = {12, 16, 18, 20, 25,  30,  40,  40,  45,  60,  65,
                                              70, 75, 80, 90, 100, 120, 150, 160, 185, 240, 320};
constexpr std::array<int, 22> kDriverCost = {10, 10, 10, 11, 11, 11, 12, 12, 12, 12, 13,
                                             14, 14, 15, 15, 17, 18, 18, 20, 19, 22, 32};

// The top block of the window, from the tank, the goal, the lens and the ramp height.
struct Geometry {
    double surface = 0; // m², unrounded
    QString KS, Flux, Dia;
    std::array<QString, 3> LEDmin1, LEDmin2; // [1] along the length, [2] the width, [0] the product
    std::array<QString, 3> MCratio;          // [1] 10 000 K share, [2] 20 000 K share, in %
};
// Empty counts when the lit diameter rounds to 0 (no circle to count with).
Geometry ComputeGeometry(double length, double width, double lux, double lens, double height, double cct);

// The 20 000 K share (%) of the two-colour multichip design at t thousand kelvin.
double TwentyKShare(double t);
// The two-colour design's colour temperature text from its powers (20 000 K power, total power).
QString MultichipMixCct(double power20k, double powerTotal);

// The efficacy of a multichip chip at t thousand kelvin (89.064 lm/W at 10, 73.078 at 20).
double MultichipEfficacy(double t);

// A column's per-LED figures, as Format3Sig texts.
struct ColumnFigures {
    QString voltage, power, efficacy;
};
ColumnFigures DiscreteColumn(double voltageFactor, double efficacy, double currentMa);
ColumnFigures MultichipColumn(const MultichipType& type, double currentMa, double t);

// The current a multichip LED takes for a power: 1 mA steps per string while the LED's power stays
// at or below the power. Returns the chip voltage and the string current (A).
struct MultichipSolution {
    double chipVoltage = 0.1;
    double stringCurrent = 0;
};
MultichipSolution SolveMultichipPower(const MultichipType& type, double power);

// "Le courant ne peut pas dépasser  1500 mA." and "La puissance ne peut pas dépasser 10 W."
QString DiscreteLimitMessage(double maxCurrent);
QString MultichipLimitMessage(double watts);

// The white and blue counts (unrounded) of the discrete design for a flux and a colour temperature;
// empty when an LED gives no light.
struct DiscreteMix {
    double white = 0, blue = 0;
    double whiteShare = 0; // of the design's power, 0 to 1
};
std::optional<DiscreteMix> DiscreteCounts(double flux, double p1, double e1, double p2, double e2,
                                          double cct);

// One way to feed N LEDs: d drivers, each with g groups in parallel of s LEDs in series, on the
// driver of power kDriverWatts[driver] at kDriverVolts[volts].
struct DriverLayout {
    int drivers = 0, groups = 0, series = 0;
    int driver = 0, volts = 0; // indexes into the tables
    int cost = 0;
};
// Every layout in enumeration order (drivers ascending, series descending). Counts above this bound
// are not enumerated.
constexpr int kMaxLayoutLeds = 100000;
std::vector<DriverLayout> DriverLayouts(int count, double ledVolts, double ledMilliamps);
int MinimumCost(const std::vector<DriverLayout>& layouts);
QString ScreenLine(const DriverLayout& l, int minCost);
// The nine printed values of a layout, in their order.
QStringList PrinterValues(const DriverLayout& l, int minCost, double ledVolts, double ledMilliamps);
// The character columns (from 1) where the printed values start.
constexpr std::array<int, 9> kPrinterColumns = {9, 19, 27, 38, 46, 57, 65, 73, 82};

// The list copied to the clipboard: ".." then ". " removed from every line, CR LF after each.
QString ClipboardText(const QStringList& lines);

} // namespace Ramp
