/*
 * Turns a curve cut out of a picture into the colour of a light. The marked rectangle is stretched
 * onto the working picture, ColumnStop finds how high the curve stands in each column, and Sums
 * gathers those heights weighted by the colour-matching table. Finish comes last, because it needs
 * the complete sums to derive chromaticity, swatch and colour temperature.
 */
#include "spectrum.h"

#include "colourmatching.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"

#include <QPainter>
#include <cmath>

namespace Spectrum {

namespace {

double Term(double h, double weight)
{
    const double v = h * weight;
    return v > 0 ? std::pow(v, 0.85) : 0;
}

} // namespace

void Sums::AddColumn(int i, double h)
{
    const int k = std::clamp(i / 2, 0, 300);
    const auto& w = kColourMatching[k];
    X += Term(h, w[0]);
    Y += Term(h, w[1]);
    Z += Term(h, w[2]);
}

QPointF ChartPoint(double x, double y)
{
    return QPointF(32 + 401 * x, 376 - 402 * y);
}

Result Finish(const Sums& s)
{
    Result r;
    const double sum = s.X + s.Y + s.Z;
    // Written as a negation so that a NaN sum is refused along with zero; the caller then gets the
    // default Result, with valid still false.
    if (!(sum > 0))
        return r;
    r.valid = true;
    r.x = s.X / sum;
    r.y = s.Y / sum;
    r.z = s.Z / sum;
    double c[3] = {3.2404542 * r.x - 1.5371385 * r.y - 0.4985314 * r.z,
                   -0.969266 * r.x + 1.8760108 * r.y + 0.041556 * r.z,
                   0.0556434 * r.x - 0.2040259 * r.y + 1.0572252 * r.z};
    // Brings the largest channel to 255; a channel below zero, for a colour outside the screen's
    // range, is cut to 0 in the loop.
    const double m = Max({c[0], c[1], c[2]}) / 255;
    int rgb[3];
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<int>(CLng(Max(0.0, c[k] / m)));
    r.swatch = rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
    r.point = ChartPoint(r.x, r.y);
    const double t = CctFromXy(r.x, r.y);
    if (t > 0 && t < 100000000) {
        r.cctFound = true;
        r.cct = t;
        r.roundedCct = RoundToHundred(t);
    }
    return r;
}

int RoundToHundred(double kelvin)
{
    return static_cast<int>(Int(kelvin / 100 + 0.5) * 100);
}

bool DragRectangle(int x0, int y0, int x1, int y1, QRect& source)
{
    // Rows grow downwards, so an upward drag has the smaller y1, which becomes the top of the
    // rectangle.
    if (x1 <= x0 || y1 >= y0)
        return false;
    source = QRect(x0, y1, x1 - x0, y0 - y1);
    return true;
}

QImage WorkingPicture(const QImage& shown, const QRect& source)
{
    QImage working(kWorkingSize, QImage::Format_RGB32);
    working.fill(Qt::white);
    QPainter p(&working);
    p.drawImage(working.rect(), shown, source);
    return working;
}

int ColumnStop(const QImage& working, int i, const int background[3])
{
    // Column 600 lies just past the 600-pixel width and reads white, so it stops at once at row
    // 399, a height fraction of 1/400.
    const bool inside = i >= 0 && i < working.width();
    int row = working.height();
    // Bounded by the picture's height: the search ends at row 0 at the latest.
    while (true) {
        --row;
        int r = 255, g = 255, b = 255;
        if (inside && row >= 0) {
            const QRgb c = working.pixel(i, row);
            r = qRed(c), g = qGreen(c), b = qBlue(c);
        }
        const bool coloured = r < 0.8 * background[0] || g < 0.8 * background[1] || b < 0.8 * background[2];
        if (!(coloured && row > 0))
            return row;
    }
}

Sums ScanColumns(const QImage& working, const int background[3])
{
    Sums s;
    for (int i = 0; i < kColumns; ++i)
        s.AddColumn(i, HeightFraction(ColumnStop(working, i, background), working.height()));
    return s;
}

} // namespace Spectrum
