#pragma once

// The combined relative spectrum of the LED rows and what is drawn from it: the coloured fill, each
// row's own curve, the PUR (the PAR weighted by chlorophyll's sensitivity), the reference curves
// (eye, chlorophyll, sunlight under water) and the marks on the chromaticity chart.
//
// Graph coordinates: 340 × 120 units, origin top left; wavelength λ at x = λ − 380, a relative value
// r at y = 110 − 100 r.

#include "ledcatalogue.h"
#include "ledphotometry.h"
#include "ledtables.h"

#include <QPointF>
#include <array>
#include <optional>

namespace Led {

// The shape of an LED at sample k: its white-LED row, or a Gaussian of 10 nm around the peak in its
// name. False (and 0) for a spectrum type that is not one of the seven.
bool HasShape(const LedRecord& rec);
double RowShape(const LedRecord& rec, int k);
// The shape at all 61 samples.
Samples RowShapes(const LedRecord& rec);

struct Spectrum {
    std::array<double, kRows + 1> ShapeSum{}; // [0] the sum of the rows
    Samples Combined{};                       // at the 61 samples
    double SpectrumMax = 0;                   // 0: no row with an LED
    std::array<bool, kRows + 1> drawn{};      // rows that take part

    bool operator==(const Spectrum&) const = default;
};

// irrad[i]: the row's irradiance as shown; irradiance: the total as shown.
Spectrum CombineSpectrum(const LedCatalogue& cat, const std::array<int, kRows + 1>& listIndex,
                         const std::array<double, kRows + 1>& irrad, double irradiance);

// The fill colour at 400 + 5k + d nm (0 <= d < 5), as R + 256 G + 65536 B.
int FillColour(int k, double d);
// The fill's height (relative) at the same place.
double FillValue(const Spectrum& s, int k, double d);

// PUR: the PAR times the spectrum-weighted mean chlorophyll sensitivity; empty without spectrum.
std::optional<double> Pur(const Spectrum& s, double par);

// The scale of row i's own curve (its part of the fill); 0 when it has none.
double RowCurveFactor(const Spectrum& s, int row, const std::array<double, kRows + 1>& irrad,
                      double irradiance);

// A row's curve: 61 points from 400 to 700 nm (the first starts at 0 for a white LED and for a peak
// outside 400–700 nm) and the peak where its number is printed.
struct RowCurve {
    std::array<double, kSamples> y{}; // relative values
    int peakWavelength = 0;           // 0 when the curve never rises above 0
    double peak = 0;
};
RowCurve RowCurveOf(const LedRecord& rec, double factor);

// The sunlight curve at depth D (m, negative below the surface), relative to its largest sample in
// 400–695 nm. Empty when the depth leaves no light to scale by.
std::optional<Samples> SunlightCurve(double depth);

// Where a chromaticity lies on the chart picture, in pixels.
QPointF ChartPoint(double x, double y);
constexpr double kChartLeft = 32, kChartBase = 384, kChartScaleX = 401, kChartScaleY = 402;

} // namespace Led
