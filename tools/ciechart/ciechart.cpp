// ciechart: makes the CIE 1931 chromaticity pictures and the colour-matching table of the lighting
// tools from the public 1-nm table of the 2° observer (nm,X,Y,Z per line; cie1931-2deg-1nm.csv beside
// this file).
//
//   ciechart chart <observer.csv> <out.png> <width> <height> <x0> <y0> <px per x> <px per y>
//       the (x, y) diagram: chromaticity (0, 0) at pixel (x0, y0), x to the right, y upward; the
//       spectral locus filled with its colours, the Planckian locus with a few isotherms, the axes
//       from 0 to 0.8 in x and 0 to 0.9 in y.
//   ciechart table <observer.csv> <out.cpp>
//       the 400-700 nm colour-matching values rounded to four decimals, as a C++ array.
//
// The build draws every chart picture a window needs (pelvarion_chart_picture in the top CMakeLists).
// The table is committed source: run the tool again only to change it.

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

namespace {

struct Observer {
    std::map<int, std::array<double, 3>> at; // nm -> x̄, ȳ, z̄
};

bool ReadObserver(const QString& path, Observer& obs)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(u',');
        if (parts.size() != 4)
            continue;
        bool ok = false;
        const int nm = parts[0].toInt(&ok);
        if (!ok)
            continue; // the heading
        obs.at[nm] = {parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble()};
    }
    return !obs.at.empty();
}

// Chromaticity of a black body, from Planck's law summed over the observer.
QPointF Planck(const Observer& obs, double kelvin)
{
    const double c2 = 1.4388e-2;
    double X = 0, Y = 0, Z = 0;
    for (const auto& [nm, w] : obs.at) {
        const double l = nm * 1e-9;
        // An infinitely hot body radiates as 1/λ⁴ (the Rayleigh-Jeans limit), up to a constant factor.
        const double m = std::isinf(kelvin) ? 1.0 / std::pow(l, 4)
                                            : 1.0 / (std::pow(l, 5) * (std::exp(c2 / (l * kelvin)) - 1));
        X += m * w[0];
        Y += m * w[1];
        Z += m * w[2];
    }
    const double s = X + Y + Z;
    return {X / s, Y / s};
}

// CIE 1960 (u, v) and back, where isotherms are normal to the locus.
QPointF ToUv(QPointF xy)
{
    const double d = -2 * xy.x() + 12 * xy.y() + 3;
    return {4 * xy.x() / d, 6 * xy.y() / d};
}
QPointF FromUv(QPointF uv)
{
    const double d = 2 * uv.x() - 8 * uv.y() + 4;
    return {3 * uv.x() / d, 2 * uv.y() / d};
}

int Chart(const Observer& obs, const QString& out, int width, int height, double x0, double y0, double sx,
          double sy)
{
    auto px = [&](QPointF c) { return QPointF(x0 + sx * c.x(), y0 - sy * c.y()); };
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);

    // The spectral locus, closed by the purple line.
    QPolygonF locus;
    for (const auto& [nm, w] : obs.at) {
        if (nm > 700)
            break;
        const double s = w[0] + w[1] + w[2];
        if (s > 0)
            locus << px(QPointF(w[0] / s, w[1] / s));
    }
    // Each pixel inside takes its chromaticity's colour at the brightest sRGB that holds it.
    QPainterPath inside;
    inside.addPolygon(locus);
    inside.closeSubpath();
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            if (!inside.contains(QPointF(i + 0.5, j + 0.5)))
                continue;
            const double x = (i + 0.5 - x0) / sx, y = (y0 - j - 0.5) / sy;
            if (y <= 0)
                continue;
            const double X = x / y, Y = 1, Z = (1 - x - y) / y;
            double c[3] = {3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z,
                           -0.969266 * X + 1.8760108 * Y + 0.041556 * Z,
                           0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z};
            const double top = std::max({c[0], c[1], c[2]});
            int rgb[3];
            for (int k = 0; k < 3; ++k) {
                double v = std::max(0.0, c[k] / top);
                v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
                // Softened towards white so that the marks drawn on the chart stay readable.
                rgb[k] = static_cast<int>(std::lround(255 * (0.25 + 0.75 * v)));
            }
            img.setPixel(i, j, qRgb(rgb[0], rgb[1], rgb[2]));
        }

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(8, height / 48));
    p.setFont(font);

    // Grid and axes.
    p.setPen(QPen(QColor(200, 200, 200), 0.6));
    for (int k = 1; k <= 8; ++k)
        p.drawLine(px(QPointF(k / 10.0, 0)), px(QPointF(k / 10.0, 0.9)));
    for (int k = 1; k <= 9; ++k)
        p.drawLine(px(QPointF(0, k / 10.0)), px(QPointF(0.8, k / 10.0)));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(px(QPointF(0, 0)), px(QPointF(0.8, 0)));
    p.drawLine(px(QPointF(0, 0)), px(QPointF(0, 0.9)));
    const QFontMetrics fm(font);
    for (int k = 0; k <= 8; ++k) {
        const QPointF a = px(QPointF(k / 10.0, 0));
        p.drawLine(a, a + QPointF(0, 4));
        const QString t = QString::number(k / 10.0, 'f', 1);
        p.drawText(QPointF(a.x() - fm.horizontalAdvance(t) / 2.0, a.y() + 5 + fm.ascent()), t);
    }
    for (int k = 0; k <= 9; ++k) {
        const QPointF a = px(QPointF(0, k / 10.0));
        p.drawLine(a, a - QPointF(4, 0));
        const QString t = QString::number(k / 10.0, 'f', 1);
        p.drawText(QPointF(a.x() - 6 - fm.horizontalAdvance(t), a.y() + fm.ascent() / 2.0 - 1), t);
    }
    const QPointF xEnd = px(QPointF(0.8, 0));
    p.drawText(QPointF(xEnd.x() - fm.horizontalAdvance(u'x'), xEnd.y() - 4), QStringLiteral("x"));
    const QPointF yEnd = px(QPointF(0, 0.9));
    p.drawText(QPointF(yEnd.x() + 4, yEnd.y() + fm.ascent()), QStringLiteral("y"));

    // The locus outline and its wavelengths.
    p.setPen(QPen(Qt::black, 1));
    p.drawPolygon(locus);
    for (int nm : {460, 480, 490, 500, 520, 540, 560, 580, 600, 620}) {
        const auto& w = obs.at.at(nm);
        const double s = w[0] + w[1] + w[2];
        const QPointF c(w[0] / s, w[1] / s);
        // Labels stand outside the locus, away from the white point.
        QPointF out = c - QPointF(0.3127, 0.3290);
        out /= std::hypot(out.x(), out.y());
        const QPointF a = px(c);
        const QPointF b = px(c + out * 0.015);
        p.drawLine(a, b);
        const QString t = QString::number(nm);
        const QPointF l = px(c + out * 0.035);
        p.drawText(QPointF(l.x() - fm.horizontalAdvance(t) / 2.0, l.y() + fm.ascent() / 2.0 - 1), t);
    }

    // The Planckian locus up to the infinitely hot body, and its isotherms (±0.015 in (u, v) across
    // the locus) labelled in kelvin under the heading "Tc(°K)".
    const double infinity = std::numeric_limits<double>::infinity();
    QPolygonF planck;
    for (double t = 1000; t <= 1e6; t *= 1.02)
        planck << px(Planck(obs, t));
    planck << px(Planck(obs, infinity));
    p.setPen(QPen(Qt::black, 1));
    p.drawPolyline(planck);
    QRectF labels;
    std::vector<QRectF> written;
    // 2500 K comes last: it lies close to its neighbours, and only its own label makes way.
    for (double t : {1500.0, 2000.0, 3000.0, 4000.0, 6000.0, 10000.0, infinity, 2500.0}) {
        const bool hottest = std::isinf(t);
        const QPointF a = ToUv(Planck(obs, hottest ? 1e5 : t * 0.99));
        const QPointF b = ToUv(Planck(obs, hottest ? infinity : t * 1.01));
        QPointF n(-(b.y() - a.y()), b.x() - a.x());
        n /= std::hypot(n.x(), n.y());
        const QPointF c = ToUv(Planck(obs, t));
        QPolygonF iso;
        for (int k = -3; k <= 3; ++k)
            iso << px(FromUv(c + n * (0.005 * k)));
        const QString label = hottest ? QStringLiteral("∞") : QString::number(static_cast<int>(t));
        p.drawPolyline(iso);
        const QPointF end = iso.last();
        // A label that would touch one already written goes lower, until it stands clear.
        QRectF box(end.x() + 1, end.y() + 1, fm.horizontalAdvance(label), fm.ascent());
        for (bool clear = false; !clear;) {
            clear = true;
            for (const QRectF& other : written)
                if (box.adjusted(-2, -1, 2, 1).intersects(other)) {
                    box.moveTop(other.bottom() + 2);
                    clear = false;
                }
        }
        written.push_back(box);
        p.drawText(QPointF(box.left(), box.top() + fm.ascent()), label);
        labels = labels.isNull() ? box : labels.united(box);
    }
    // The heading stands under the labels, at the hot end where the locus leaves room.
    p.drawText(QPointF(labels.left(), labels.bottom() + fm.ascent()), QStringLiteral("Tc(°K)"));
    p.end();
    if (!img.save(out, "PNG")) {
        std::fprintf(stderr, "ciechart: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

int Table(const Observer& obs, const QString& out)
{
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream s(&f);
    s << "// Made by tools/ciechart from the CIE 1931 2° observer (1 nm), 400 to 700 nm, four decimals.\n";
    s << "// Do not edit: run `ciechart table` again.\n\n";
    s << "#include \"colourmatching.h\"\n\n";
    s << "const std::array<std::array<double, 3>, 301> Spectrum::kColourMatching = {{\n";
    for (int nm = 400; nm <= 700; ++nm) {
        const auto& w = obs.at.at(nm);
        s << "    {";
        for (int k = 0; k < 3; ++k) {
            // The published values lie just off the four-decimal ties, so plain rounding settles them.
            const double v = std::round(w[k] * 10000) / 10000;
            s << QString::number(v, 'f', 4);
            if (k < 2)
                s << ", ";
        }
        s << "}, // " << nm << "\n";
    }
    s << "}};\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    Observer obs;
    if (args.size() >= 4 && !ReadObserver(args[2], obs)) {
        std::fprintf(stderr, "ciechart: cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    if (args.size() == 10 && args[1] == QLatin1String("chart"))
        return Chart(obs, args[3], args[4].toInt(), args[5].toInt(), args[6].toDouble(), args[7].toDouble(),
                     args[8].toDouble(), args[9].toDouble());
    if (args.size() == 4 && args[1] == QLatin1String("table"))
        return Table(obs, args[3]);
    std::fprintf(stderr, "usage: ciechart chart <csv> <out.png> <w> <h> <x0> <y0> <sx> <sy>\n"
                         "       ciechart table <csv> <out.cpp>\n");
    return 2;
}
