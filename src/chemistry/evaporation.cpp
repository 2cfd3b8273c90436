/*
 * Works out the litres of water lost per day and the scales of the graph that shows them. LayOut
 * calls Rate once for the highest curve and passes the result to TidyAxis; the label methods then
 * read the finished axis. A figure that is not finite becomes "?" in the texts and the default
 * axis in the graph.
 */
#include "evaporation.h"

#include "shell/core/Numeric.h"

#include <QStringList>
#include <cmath>

namespace Evaporation {

namespace {

// Antoine's law for water, in bar.
double SaturationBar(double t)
{
    return std::pow(10.0, 5.19621 - 1730.63 / (t + 233.426));
}

} // namespace

double Rate(double waterT, double airT, double humidity, double wind, double surface)
{
    const double pw = 100 * SaturationBar(waterT);
    // Humidity is in percent and so carries its own factor of 100, matching the one in pw; both
    // pressures come out in kPa.
    const double pa = humidity * SaturationBar(airT);
    const double latent = 2503.7 - 2.4358 * waterT;
    const double k = 0.089 + 0.0782 * wind;
    double e = k * (pw - pa) / latent;
    if (e < 0)
        e = 0;
    return e * 60 * 60 * 24 * surface / 1.02334;
}

QString SurfaceText(double lengthCm, double widthCm)
{
    const double s = lengthCm * widthCm / 10000;
    if (!std::isfinite(s))
        return QStringLiteral("?");
    return FormatNumber(s, QStringLiteral("#0.00")).replace(u',', u'.');
}

QString RateText(double litresPerDay)
{
    if (!std::isfinite(litresPerDay))
        return QStringLiteral("?");
    return FormatNumber(litresPerDay, QStringLiteral("#0.0")).replace(u',', u'.');
}

bool HumidityInRange(double rh)
{
    return rh >= 0 && rh <= 100;
}
bool WaterTemperatureInRange(double t)
{
    return t >= 0 && t <= 100;
}
bool WindInRange(double v)
{
    return v >= 0;
}

Axis TidyAxis(double top)
{
    Axis a;
    a.ymin = 0;
    a.ymax = top;
    double r = a.ymax - a.ymin;
    if (a.ymax == a.ymin)
        r = a.ymax;
    double s = r / 10;
    // A top beyond reach (an absurd surface) gets the axis of nothing rather than a runaway scale.
    if (!(s > 0) || !std::isfinite(s))
        s = 1;
    const double e = -std::floor(std::log10(s));
    const double m = s * std::pow(10.0, e);
    // m lies from 1 up to 10, so rounding up to a multiple of 5 gives 5 or 10. A top of 4.4 has s
    // = 0.44 and m = 4.4: the step is 0.5, with 9 intervals up to 4.5.
    s = 5 * -std::floor(-m / 5) / std::pow(10.0, e);
    a.step = s;
    a.ymin = s * std::floor(a.ymin / s);
    const double n = std::isfinite(top) ? -std::floor(-(a.ymax - a.ymin) / s) : 1;
    // Clamped before the conversion to int; at least one interval also keeps rateLabels from
    // dividing by zero.
    a.n = int(Max(1.0, Min(n, 1000.0)));
    a.ymax = a.ymin + s * a.n;
    return a;
}

QStringList Layout::temperatureLabels() const
{
    QStringList out;
    for (int j = 0; j <= 15; ++j)
        out << Str(xmin + j * (xmax - xmin) / 15).trimmed();
    return out;
}

QStringList Layout::rateLabels() const
{
    QStringList out;
    for (int k = 0; k <= axis.n; ++k) {
        const double v = axis.ymin + k * (axis.ymax - axis.ymin) / axis.n;
        out << FormatNumber(std::floor(v * 1e5 + 0.5) / 1e5, QStringLiteral("#0.0"));
    }
    return out;
}

Layout LayOut(int widthTwips, int heightTwips, double waterT, double wind, double surface)
{
    Layout g;
    g.W = float(widthTwips / 15.0);
    g.H = float(heightTwips / 15.0);
    g.mY = g.H / 12;
    g.mX = g.W / 12;
    g.SW = g.W + 2 * g.mX;
    g.SH = g.H + 3 * g.mY;
    // At humidity 0 the air term vanishes, so this rate holds at any air temperature and no drawn
    // humidity exceeds it.
    g.axis = TidyAxis(Rate(waterT, g.xmin, 0, wind, surface));
    return g;
}

std::vector<double> CurveTemperatures(const Layout& g)
{
    std::vector<double> out;
    for (int k = 1; k <= int((g.xmax - g.xmin) * 2); ++k)
        out.push_back(g.xmin + 0.5 * k);
    return out;
}

} // namespace Evaporation
