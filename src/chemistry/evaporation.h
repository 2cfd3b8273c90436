#pragma once

// Evaporation of a tank without its window: litres lost per day from the water and air
// temperatures (°C), the relative humidity (%), the air speed over the water (m/s) and the water
// surface (m²), by the mass-transfer formula with the Antoine saturation pressure; the scales of the
// window's curves of evaporation against the air temperature.

#include <QString>
#include <QStringList>
#include <vector>

namespace Evaporation {

// Litres per day; a flux that would condense counts as 0.
double Rate(double waterT, double airT, double humidity, double wind, double surface);

// "0.72": the surface of length × width in cm, in m², with a point whatever the locale.
QString SurfaceText(double lengthCm, double widthCm);
// "4.4", "0.0"; "?" for a figure out of reach.
QString RateText(double litresPerDay);

// The range rules of the three tested inputs.
bool HumidityInRange(double rh);
bool WaterTemperatureInRange(double t);
bool WindInRange(double v);

// The evaporation axis: from 0 to a tidy top, with n intervals of 5 or 10 times a power of ten.
struct Axis {
    double ymin = 0, ymax = 5, step = 5;
    int n = 1;

    bool operator==(const Axis&) const = default;
};
Axis TidyAxis(double ymax);

// Where the curves go in the picture's own scale (pixels of the plot, margins a twelfth of them).
struct Layout {
    float W = 0, H = 0, mX = 0, mY = 0, SW = 0, SH = 0;
    float xmin = 15, xmax = 30;
    Axis axis;

    bool operator==(const Layout&) const = default;
    float X(double t) const { return float((t - xmin) / (xmax - xmin) * W + mX); }
    float Y(double v) const { return float(SH - (v - axis.ymin) / (axis.ymax - axis.ymin) * H - 2 * mY); }
    // Texts of the axes: air temperatures 15 to 30, evaporations bottom to top, humidities 0 to 100.
    QStringList temperatureLabels() const;
    QStringList rateLabels() const;
};
// The graph of a picture box of the given size, for the water temperature, wind and surface.
Layout LayOut(int widthTwips, int heightTwips, double waterT, double wind, double surface);

// The humidities drawn, and the air temperatures each curve passes through after its start.
constexpr int kHumidities[] = {0, 20, 40, 60, 80, 100};
std::vector<double> CurveTemperatures(const Layout& g);

} // namespace Evaporation
