// chromachart <cie1931.csv> <out.png>: draws the CIE 1931 (x, y) chromaticity chart that the LED
// combination window marks its sources on. 372 × 418 pixels; (0, 0) at pixel (32, 384), 401 pixels
// per unit of x and 402 per unit of y, which is the mapping the window plots with.
//
// Spectral locus from the observer's colour-matching functions (labelled in nm), the Planckian locus
// from Planck's law integrated over the same functions, and its isotherms (CIE 1960 u, v normals)
// for 10000, 6000, 4000, 3000, 2500, 2000 and 1500 K and for infinity.

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kLeft = 32, kBase = 384, kScaleX = 401, kScaleY = 402;

struct Cmf {
    int nm;
    double X, Y, Z;
};

QPointF Pixel(double x, double y)
{
    return {kLeft + kScaleX * x, kBase - kScaleY * y};
}

// Chromaticity of a black body at t kelvin (t <= 0: the limit at infinite temperature).
QPointF Planck(const std::vector<Cmf>& cmf, double t)
{
    double X = 0, Y = 0, Z = 0;
    for (const Cmf& c : cmf) {
        const double l = c.nm * 1e-9;
        // Only ratios matter; at infinite temperature the radiance goes as 1 / λ⁴.
        const double b =
            t <= 0 ? 1 / std::pow(l * 1e6, 4) : 1 / std::pow(l * 1e6, 5) / std::expm1(1.4387769e-2 / (l * t));
        X += b * c.X;
        Y += b * c.Y;
        Z += b * c.Z;
    }
    const double s = X + Y + Z;
    return {X / s, Y / s};
}

void ToUv(QPointF xy, double& u, double& v)
{
    const double d = -2 * xy.x() + 12 * xy.y() + 3;
    u = 4 * xy.x() / d;
    v = 6 * xy.y() / d;
}

QPointF FromUv(double u, double v)
{
    const double d = 2 * u - 8 * v + 4;
    return {3 * u / d, 2 * v / d};
}

// Linear sRGB of a chromaticity, largest channel 1, for the pale tint inside the locus.
QColor Tint(double x, double y)
{
    const double z = 1 - x - y;
    double r = 3.240479 * x - 1.53715 * y - 0.498535 * z;
    double g = -0.969256 * x + 1.875992 * y + 0.041556 * z;
    double b = 0.055648 * x - 0.204043 * y + 1.057311 * z;
    r = std::max(r, 0.0);
    g = std::max(g, 0.0);
    b = std::max(b, 0.0);
    const double m = std::max({r, g, b, 1e-9});
    auto channel = [m](double c) {
        const double v = std::pow(c / m, 1 / 2.2);
        return int(std::lround(255 * (0.55 + 0.45 * v)));
    };
    return QColor(channel(r), channel(g), channel(b));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: chromachart <cie1931.csv> <out.png>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<Cmf> cmf;
    QTextStream ts(&in);
    while (!ts.atEnd()) {
        const QStringList f = ts.readLine().split(u',');
        bool ok = false;
        const int nm = f.value(0).toInt(&ok);
        if (!ok || f.size() < 4)
            continue; // the header
        cmf.push_back({nm, f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
    }
    if (cmf.size() < 300) {
        std::fprintf(stderr, "too few rows in %s\n", argv[1]);
        return 1;
    }

    QImage img(372, 418, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(9);
    p.setFont(font);

    // The spectral locus, 380 to 700 nm, closed by the purple line.
    QPainterPath locus;
    std::vector<std::pair<int, QPointF>> points;
    for (const Cmf& c : cmf) {
        if (c.nm > 700)
            break;
        const double s = c.X + c.Y + c.Z;
        points.push_back({c.nm, QPointF(c.X / s, c.Y / s)});
        const QPointF px = Pixel(c.X / s, c.Y / s);
        if (locus.elementCount() == 0)
            locus.moveTo(px);
        else
            locus.lineTo(px);
    }
    locus.closeSubpath();
    for (int py = 0; py < img.height(); ++py)
        for (int px = 0; px < img.width(); ++px)
            if (locus.contains(QPointF(px + 0.5, py + 0.5)))
                img.setPixelColor(px, py, Tint((px + 0.5 - kLeft) / kScaleX, (kBase - py - 0.5) / kScaleY));

    // Grid every 0.1 and the axes.
    p.setPen(QPen(QColor(170, 170, 170), 1));
    for (int i = 1; i <= 8; ++i)
        p.drawLine(Pixel(i / 10.0, 0), Pixel(i / 10.0, 0.9));
    for (int i = 1; i <= 9; ++i)
        p.drawLine(Pixel(0, i / 10.0), Pixel(0.8, i / 10.0));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(Pixel(0, 0), Pixel(0.8, 0));
    p.drawLine(Pixel(0, 0), Pixel(0, 0.9));
    for (int i = 0; i <= 8; ++i) {
        const QPointF a = Pixel(i / 10.0, 0);
        p.drawText(QRectF(a.x() - 12, a.y() + 3, 24, 12), Qt::AlignCenter, QString::number(i / 10.0));
    }
    for (int i = 1; i <= 9; ++i) {
        const QPointF a = Pixel(0, i / 10.0);
        p.drawText(QRectF(a.x() - 28, a.y() - 6, 24, 12), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(i / 10.0));
    }
    p.drawText(QRectF(352, 388, 20, 14), Qt::AlignCenter, QStringLiteral("x"));
    p.drawText(QRectF(2, 2, 26, 14), Qt::AlignCenter, QStringLiteral("y"));

    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(locus);
    // Wavelength labels, pushed outwards from the white point.
    const QPointF white = Pixel(0.3127, 0.329);
    for (const auto& [nm, xy] : points) {
        const bool labelled = (nm >= 470 && nm <= 600 && nm % 10 == 0) || nm == 380 || nm == 620 || nm == 700;
        if (!labelled)
            continue;
        const QPointF at = Pixel(xy.x(), xy.y());
        QPointF dir = at - white;
        const double len = std::hypot(dir.x(), dir.y());
        if (len > 0)
            dir /= len;
        p.drawLine(at, at + dir * 4);
        const QPointF c = at + dir * 13;
        p.drawText(QRectF(c.x() - 12, c.y() - 6, 24, 12), Qt::AlignCenter, QString::number(nm));
    }

    // The Planckian locus, 1000 K to infinity.
    QPainterPath planck;
    bool first = true;
    for (double t = 1000; t <= 100000; t *= 1.02) {
        const QPointF px = Pixel(Planck(cmf, t).x(), Planck(cmf, t).y());
        if (first)
            planck.moveTo(px);
        else
            planck.lineTo(px);
        first = false;
    }
    planck.lineTo(Pixel(Planck(cmf, 0).x(), Planck(cmf, 0).y()));
    p.setPen(QPen(Qt::black, 1));
    p.drawPath(planck);

    // Isotherms: normals of the locus in CIE 1960 u, v, 0.018 on either side.
    const double temps[] = {10000, 6000, 4000, 3000, 2500, 2000, 1500, 0};
    p.setFont(font);
    for (double t : temps) {
        double u = 0, v = 0, u1 = 0, v1 = 0, u2 = 0, v2 = 0;
        ToUv(Planck(cmf, t), u, v);
        const double ta = t <= 0 ? 200000 : t * 0.99, tb = t <= 0 ? 400000 : t * 1.01;
        ToUv(Planck(cmf, ta), u1, v1);
        ToUv(Planck(cmf, tb), u2, v2);
        double nu = -(v2 - v1), nv = u2 - u1;
        const double n = std::hypot(nu, nv);
        nu /= n;
        nv /= n;
        const QPointF a = FromUv(u + 0.018 * nu, v + 0.018 * nv), b = FromUv(u - 0.018 * nu, v - 0.018 * nv);
        const QPointF pa = Pixel(a.x(), a.y()), pb = Pixel(b.x(), b.y());
        p.drawLine(pa, pb);
        // Labels under the locus, at the lower end of each isotherm, clear of the wavelength labels.
        // 2500 K goes above the locus: its neighbours leave no room for it below.
        const QString label = t <= 0 ? QStringLiteral("∞") : QString::number(int(t));
        if (t == 2500) {
            const QPointF high = pa.y() < pb.y() ? pa : pb;
            p.drawText(QRectF(high.x() - 16, high.y() - 12, 32, 11), Qt::AlignCenter, label);
        } else {
            const QPointF low = pa.y() > pb.y() ? pa : pb;
            p.drawText(QRectF(low.x() - 16, low.y() + 1, 32, 11), Qt::AlignCenter, label);
        }
    }
    p.drawText(QRectF(150, 348, 100, 14), Qt::AlignCenter, QStringLiteral("Tc(°K)"));
    p.end();

    if (!img.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
