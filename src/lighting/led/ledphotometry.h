#pragma once

// The light figures of the LED combination: per row and in total, the power, efficacy, flux,
// illuminance, irradiance and PAR over the lit area; then the mixture's colour: its chromaticity,
// colour temperature and how sensitive that is, the water depth where sunlight has that colour, the
// metal-halide or T5 power giving the same light, and the swatch.
//
// Everything is computed from the texts of the boxes as shown, and the totals from the row texts as
// shown (three significant digits), as the user reads them.

#include "ledcatalogue.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace Led {

constexpr int kRows = 9;

// One row as the window holds it (index 1 to 9; 0 unused).
struct RowInput {
    int listIndex = -1; // -1 no selection, 0 the empty item, j catalogue entry j
    QString KN, KP;
    double derating = 0;
};

struct RowFigures {
    QString Watt, LmW, Lm, Lux, Irrad, Einstein;
};

struct Photometry {
    QString Surface;
    std::array<std::optional<RowFigures>, kRows + 1> rows; // set for the rows holding an LED
    QString LEDtot, PARtot, LuxTot, Lumens, Watts, Irradiance, LmWtot;
};

// µmol/J of a coloured LED per nm of its peak, and of a white LED.
constexpr double kPhotonsPerNm = 0.00836;
constexpr double kWhitePhotons = 4.66;

Photometry ComputePhotometry(const LedCatalogue& cat, const QString& lo, const QString& la,
                             const std::array<RowInput, kRows + 1>& rows);

// Colour figures of the mixture.
struct ChartMark {
    double x = 0, y = 0;
    int row = 0; // 1 to 9 an LED row, 0 the mixture
};

enum class CheckState { Keep, Disabled, Enabled };

struct Swatch {
    int red = 0, green = 0, blue = 0; // the background, channels rounded to the nearest
    QStringList lines;                // "R= 255 G= 113 B= 30", "#FF711E", "x=0.45 y=0.41"
};

struct ColourFigures {
    std::vector<ChartMark> marks; // the rows first, then the mixture
    double MixX = 0, MixY = 0;
    QString CCT = QStringLiteral("???"), Tp = QStringLiteral("?%"), Deep = QStringLiteral("???");
    QString LmWhqi = QStringLiteral("???"), Phqi1 = QStringLiteral("???"), Phqi2 = QStringLiteral("???");
    CheckState sunlightCheck = CheckState::Keep; // the underwater-sunlight curve's box
    std::optional<Swatch> swatch;                // empty: the swatch keeps its last painting
};

// The totals texts are those of ComputePhotometry; rowFlux the rows' flux texts.
ColourFigures ComputeColour(const LedCatalogue& cat, const std::array<int, kRows + 1>& listIndex,
                            const std::array<QString, kRows + 1>& rowFlux, const QString& lumens,
                            const QString& irradiance, const QString& parTotal, const QString& surface);

// Depth in m (negative below the surface) where sunlight has `cct` kelvin; none below about 5 809 K.
std::optional<double> SunlightDepth(double cct);
// Efficacy of a metal-halide or T5 lamp at `cct` (lm/W); meant up to 25 000 K.
double MetalHalideEfficacy(double cct);
// The swatch of a chromaticity: the matrix of linear sRGB, largest channel 255, no gamma.
Swatch SwatchOf(double x, double y);

} // namespace Led
