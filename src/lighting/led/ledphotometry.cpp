/*
 * Turns the box texts of up to nine LED rows into light figures, then into the colour of their
 * mixture. ComputePhotometry comes first: its total texts, with the flux texts of the rows, are
 * the input of ComputeColour, so the rounding to three digits carries from one stage to the next.
 * ComputeColour finds the mixture's chromaticity and derives the rest from it through
 * SunlightDepth, MetalHalideEfficacy and SwatchOf. No state is kept between calls.
 */
#include "ledphotometry.h"

#include "ledelectrical.h"
#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"

#include <cmath>

namespace Led {

namespace {

// A running sum is kept as its box keeps it: written as plain number text and read back.
void AddTo(QString& box, double value)
{
    // A value that is not finite counts as 0, so one row showing "?" does not spoil the total. A
    // box still empty reads as 0, which lets the first row start the sum.
    box = Str(Num(box) + (std::isfinite(value) ? value : 0));
}

} // namespace

Photometry ComputePhotometry(const LedCatalogue& cat, const QString& lo, const QString& la,
                             const std::array<RowInput, kRows + 1>& rows)
{
    Photometry p;
    // Sides in cm give an area in m²: 120 by 50 gives 0.6.
    p.Surface = Arrondi(Num(lo) / 100 * Num(la) / 100);
    p.LEDtot = QStringLiteral("0");
    const double S = Num(p.Surface);
    for (int i = 1; i <= kRows; ++i) {
        const RowInput& in = rows[size_t(i)];
        if (in.listIndex <= 0)
            continue;
        const LedRecord& rec = cat.at(in.listIndex);
        RowFigures f;
        f.Watt = Arrondi(Num(in.KN) * Num(in.KP));
        // The flux uses this unrounded efficacy with the power as shown; the LmW text is for
        // display only.
        const double e = rec.Efficacy * in.derating;
        f.LmW = Arrondi(e);
        const double F = Num(f.Watt) * e;
        f.Lm = Arrondi(F);
        // Without an area the three figures per m² stay empty and add 0 to their totals, while
        // count, power and flux still add up.
        if (S != 0) {
            f.Lux = Arrondi(F / S);
            const double W = rec.RadiantEfficiency * in.derating * Num(f.Watt) / S;
            const double lambda = PeakWavelength(rec.Name);
            // A peak of 0 selects the white factor. 10 W/m² at 450 nm gives 10 × 450 × 0.00836 =
            // 37.62, for a white LED 46.6.
            const double par = lambda != 0 ? W * lambda * kPhotonsPerNm : W * kWhitePhotons;
            f.Irrad = Arrondi(W);
            f.Einstein = Arrondi(par);
        }
        AddTo(p.LEDtot, Num(in.KN));
        AddTo(p.PARtot, Num(f.Einstein));
        AddTo(p.LuxTot, Num(f.Lux));
        AddTo(p.Lumens, Num(f.Lm));
        AddTo(p.Watts, Num(f.Watt));
        AddTo(p.Irradiance, Num(f.Irrad));
        p.rows[size_t(i)] = f;
    }
    // The sums are rounded only after the last row, so rounding does not build up while adding.
    // Totals still empty become "0" here.
    for (QString* box : {&p.LEDtot, &p.PARtot, &p.LuxTot, &p.Lumens, &p.Watts, &p.Irradiance})
        *box = Arrondi(Num(*box));
    if (Num(p.Watts) != 0)
        p.LmWtot = Arrondi(Num(p.Lumens) / Num(p.Watts));
    return p;
}

std::optional<double> SunlightDepth(double cct)
{
    // The sunlight's colour temperature against depth D is 115.69 D² − 247.47 D + 5941; the smaller
    // root is the depth below the surface.
    const double v = (247.47 * 247.47 - 2749257.16) / (4 * 115.69 * 115.69) + cct / 115.69;
    // Written as a negation so that NaN is refused too.
    if (!(v >= 0))
        return std::nullopt;
    return 247.47 / 231.38 - std::sqrt(v);
}

double MetalHalideEfficacy(double t)
{
    return -1e-7 * t * t - 0.0002 * t + 81.84;
}

Swatch SwatchOf(double x, double y)
{
    double R = 0, G = 0, B = 0;
    if (x != 0 || y != 0) {
        const double z = 1 - x - y;
        R = 3.240479 * x - 1.53715 * y - 0.498535 * z;
        G = -0.969256 * x + 1.875992 * y + 0.041556 * z;
        B = 0.055648 * x - 0.204043 * y + 1.057311 * z;
        // Dividing by the largest channel keeps the hue and gives full brightness. A negative
        // channel, from a colour outside the display's range, is cut to 0 below.
        const double m = Max({R, G, B});
        if (m > 0 && std::isfinite(m)) {
            R = 255 * R / m;
            G = 255 * G / m;
            B = 255 * B / m;
        } else {
            R = G = B = 0; // no channel to scale by: a black swatch
        }
    }
    Swatch s;
    s.red = int(CLng(Max(R, 0.0)));
    s.green = int(CLng(Max(G, 0.0)));
    s.blue = int(CLng(Max(B, 0.0)));
    // The printed values are cut while the painted ones are rounded: a channel of 113.7 paints 114
    // and prints 113.
    const int r = int(Max(Int(R), 0.0)), g = int(Max(Int(G), 0.0)), b = int(Max(Int(B), 0.0));
    s.lines << QStringLiteral("R=") + Str(r) + QStringLiteral(" G=") + Str(g) + QStringLiteral(" B=") +
                   Str(b);
    auto hex = [](int c) { return QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper(); };
    s.lines << u'#' + hex(r) + hex(g) + hex(b);
    s.lines << QStringLiteral("x=") + Arrondi(x) + QStringLiteral(" y=") + Arrondi(y);
    return s;
}

ColourFigures ComputeColour(const LedCatalogue& cat, const std::array<int, kRows + 1>& listIndex,
                            const std::array<QString, kRows + 1>& rowFlux, const QString& lumens,
                            const QString& irradiance, const QString& parTotal, const QString& surface)
{
    ColourFigures c;
    double sx = 0, sy = 0, sz = 0;
    const double totalFlux = Num(lumens);
    const double totalIrradiance = Num(irradiance);
    for (int i = 1; i <= kRows; ++i) {
        const int k = listIndex[size_t(i)];
        if (k <= 0)
            continue;
        const LedRecord& rec = cat.at(k);
        // An LED without colour has no chromaticity: it is left off the chart and out of the mixture.
        if (!(rec.Red != 0 || rec.Green != 0 || rec.Blue != 0))
            continue;
        double x = 0, y = 0, z = 0;
        RgbToChromaticity(rec.Red, rec.Green, rec.Blue, x, y, z);
        const double sum = x + y + z;
        if (!std::isfinite(sum) || sum == 0)
            continue;
        // The mark is stored before the weight tests, so a row without usable flux still appears
        // on the chart.
        c.marks.push_back({x / sum, y / sum, i});
        if (totalIrradiance == 0 || !std::isfinite(totalIrradiance))
            continue;
        // Flux weights need a flux: with irradiance but no flux shown the row stays out of the mix.
        if (totalFlux == 0 || !std::isfinite(totalFlux))
            continue;
        // The row's share of the flux: 300 lm of 1200 weighs 0.25.
        const double w = Num(rowFlux[size_t(i)]) / totalFlux;
        if (!std::isfinite(w))
            continue;
        sx += w * x;
        sy += w * y;
        sz += w * z;
    }
    const double s = sx + sy + sz;
    // Without a mixture the texts keep their question marks, the check box its state and the
    // swatch its last painting.
    if (s == 0 || !std::isfinite(s))
        return c;
    c.MixX = sx / s;
    c.MixY = sy / s;
    c.marks.push_back({c.MixX, c.MixY, 0});
    c.sunlightCheck = CheckState::Disabled;
    const double cct = CctFromXy(c.MixX, c.MixY);
    if (cct > 0 && cct < 100000000) {
        // Tp is the relative change of the colour temperature when x and y both move by 0.002:
        // from 10 000 K to 10 400 K shows 4%.
        const double c2 = CctFromXy(c.MixX + 0.002, c.MixY + 0.002);
        c.Tp = FormatNumber(std::fabs(c2 - cct) / cct, QStringLiteral("0%"));
        c.CCT = Arrondi(cct);
        if (const auto deep = SunlightDepth(cct)) {
            c.Deep = Arrondi(*deep);
            c.sunlightCheck = CheckState::Enabled;
        }
        const double t = Num(c.CCT);
        if (t <= 25000) {
            c.LmWhqi = Arrondi(MetalHalideEfficacy(t));
            const double e = Num(c.LmWhqi);
            if (e != 0) {
                // Lamp power for the same flux: 6980 lm at 10 000 K, where the efficacy shows
                // 69.8, needs 100 W. Phqi2 starts from the PAR over the surface instead.
                c.Phqi1 = Arrondi(totalFlux / e);
                c.Phqi2 = Arrondi(Num(parTotal) * 50 * Num(surface) / e);
            }
        }
    }
    c.swatch = SwatchOf(c.MixX, c.MixY);
    return c;
}

} // namespace Led
