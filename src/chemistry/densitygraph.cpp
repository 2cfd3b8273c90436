#include "densitygraph.h"

#include "seawater.h"
#include "shell/core/Numeric.h"

#include <cmath>

namespace DensityGraph {

double ScaleStep(double range, double count, double unit)
{
    double step = range / count;
    if (!(step > 0))
        step = 1;
    const double d = -Int(Log10(step));
    const double p = std::pow(10.0, d);
    const double m = step * p;
    return std::ceil(m / unit) * unit / p;
}

double ScaleBottom(double step, double low)
{
    return step * Int(low / step);
}

double GravityAt(double salinity, double t)
{
    return Seawater::SpecificGravity(salinity, t);
}
double MassAt(double salinity, double t)
{
    return SeawaterDensity(static_cast<float>(salinity), static_cast<float>(t));
}

namespace {

QString PadRight(QString text, int width, QChar fill)
{
    while (text.size() < width)
        text += fill;
    return text;
}

QStringList Labels(const Scale& s, int decimals, int width)
{
    QStringList labels;
    const double k = std::pow(10.0, decimals);
    for (int i = 0; i <= s.nsteps; ++i) {
        const double value = s.ymin + i * (double(s.ymax) - s.ymin) / s.nsteps;
        QString text = Str(Int(value * k + 0.5) / k);
        // A whole value padded with zeros would read a million times too big (" 1" → " 1000000").
        if (!text.contains(u'.'))
            text += u'.';
        labels << PadRight(text, width, u'0');
    }
    return labels;
}

} // namespace

Layout LayOut(double salinity, const QString& boxText, int widthTwips, int heightTwips)
{
    Layout g;
    g.plotWidth = float(widthTwips) / 15;
    g.plotHeight = float(heightTwips) / 15;
    g.marginX = g.plotWidth / 4;
    g.marginY = g.plotHeight / 12;
    g.scaleWidth = g.plotWidth + 2 * g.marginX;
    g.scaleHeight = g.plotHeight + 3 * g.marginY;

    const double rho20 = MassAt(salinity, g.tmin);
    const double rho30 = MassAt(salinity, g.tmax);
    const float sg20 = float(rho20 / PureWaterDensity(g.tmin));
    const float sg30 = float(rho30 / PureWaterDensity(g.tmax));

    // Specific gravity decides the number of intervals; mass density shares them, so both scales
    // fall on the same grid lines.
    const double range = sg20 == sg30 ? double(sg20) : double(sg20) - double(sg30);
    Scale& sg = g.gravity;
    sg.step = ScaleStep(range, 10, 5);
    sg.ymin = float(ScaleBottom(sg.step, sg30));
    sg.nsteps = int(Max(1.0, std::ceil((double(sg20) - sg.ymin) / sg.step)));
    sg.ymax = float(sg.ymin + sg.step * sg.nsteps);
    sg.labels = Labels(sg, 5, 8);

    Scale& mv = g.mass;
    mv.nsteps = sg.nsteps;
    mv.step = ScaleStep(rho20 - rho30, mv.nsteps, 1);
    mv.ymin = float(ScaleBottom(mv.step, rho30));
    mv.ymax = float(mv.ymin + mv.step * mv.nsteps);
    mv.labels = Labels(mv, 1, 7);

    for (int i = 0; i <= 10; ++i)
        g.temperatureLabels << Str(g.tmin + i * (g.tmax - g.tmin) / 10).left(10);
    // Positions by index rather than by a running sum: the last line lands exactly on the top and the
    // middle one is exactly the 25 °C line, whatever the rounding of the step.
    for (int i = 0; i <= sg.nsteps; ++i)
        g.horizontalLines.push_back(g.plotHeight * i / sg.nsteps);
    for (int i = 0; i <= 10; ++i)
        g.verticalLines.push_back(g.plotWidth * i / 10);
    g.salinityTitle = QStringLiteral("Salinité : ") + boxText + QStringLiteral(" [ppt]");
    return g;
}

} // namespace DensityGraph
