/*
 * Builds the relative spectrum of the LED rows and the values drawn from it. CombineSpectrum must
 * run first: it weights the shape of each row by its irradiance, sums them and records the
 * maximum, by which FillValue, Pur and RowCurveFactor then divide. The factor from RowCurveFactor
 * goes to RowCurveOf, which scales a single row's shape. FillColour, SunlightCurve and ChartPoint
 * do not depend on the combined spectrum.
 */
#include "ledspectrum.h"

#include "shell/core/Numeric.h"

#include <algorithm>
#include <cmath>

namespace Led {

namespace {

double Gaussian(double lambda, double peak)
{
    const double d = lambda - peak;
    // 200 is 2 × 10², a standard deviation of 10 nm: 10 nm from the peak the value is exp(-0.5),
    // about 0.61.
    return std::exp(-d * d / 200);
}

// Types 1 to 6 index WhiteLedSpectra directly, so this test has to pass before the table is read.
bool IsWhite(const LedRecord& rec)
{
    return rec.SpectrumType >= 1 && rec.SpectrumType <= 6;
}

} // namespace

bool HasShape(const LedRecord& rec)
{
    return rec.SpectrumType >= 0 && rec.SpectrumType <= 6;
}

Samples RowShapes(const LedRecord& rec)
{
    Samples out{};
    if (IsWhite(rec))
        return Tables().WhiteLedSpectra[size_t(rec.SpectrumType)];
    if (rec.SpectrumType == 0) {
        const double peak = PeakWavelength(rec.Name);
        for (int k = 0; k < kSamples; ++k)
            out[size_t(k)] = Gaussian(Wavelength(k), peak);
    }
    return out;
}

// Gives the same value as RowShapes at sample k without filling an array; a change to one must be
// made in the other.
double RowShape(const LedRecord& rec, int k)
{
    if (IsWhite(rec))
        return Tables().WhiteLedSpectra[size_t(rec.SpectrumType)][size_t(k)];
    if (rec.SpectrumType == 0)
        return Gaussian(Wavelength(k), PeakWavelength(rec.Name));
    return 0;
}

Spectrum CombineSpectrum(const LedCatalogue& cat, const std::array<int, kRows + 1>& listIndex,
                         const std::array<double, kRows + 1>& irrad, double irradiance)
{
    Spectrum s;
    std::array<Samples, kRows + 1> shapes{};
    for (int i = 1; i <= kRows; ++i) {
        const int j = listIndex[size_t(i)];
        if (j <= 0 || !HasShape(cat.at(j)))
            continue;
        // Set even when the row later adds nothing, because the fallback scale at the end depends
        // on it.
        s.drawn[size_t(i)] = true;
        shapes[size_t(i)] = RowShapes(cat.at(j));
        for (int k = 0; k < kSamples; ++k)
            s.ShapeSum[size_t(i)] += shapes[size_t(i)][size_t(k)];
        s.ShapeSum[0] += s.ShapeSum[size_t(i)];
    }
    // A second pass is needed because each weight uses ShapeSum[0], complete only once all rows
    // are summed.
    for (int i = 1; i <= kRows; ++i) {
        if (!s.drawn[size_t(i)])
            continue;
        if (irradiance == 0 || !std::isfinite(irradiance))
            continue; // nothing to weigh by: a frame of full scale 1 (below)
        // A shape with no area inside 400–700 nm cannot be scaled to unit area: the row adds nothing,
        // and the scale the other rows found stays.
        if (!(s.ShapeSum[size_t(i)] > 0))
            continue;
        // Dividing by the row's own sum makes its area follow its irradiance and not its width.
        // With sums 5 and 15 and irradiances 30 and 10 of 40, the weights are 3 and 1/3, so the
        // areas become 15 and 5.
        const double weight = irrad[size_t(i)] / irradiance * s.ShapeSum[0] / s.ShapeSum[size_t(i)];
        for (int k = 0; k < kSamples; ++k) {
            s.Combined[size_t(k)] += shapes[size_t(i)][size_t(k)] * weight;
            s.SpectrumMax = Max(s.SpectrumMax, s.Combined[size_t(k)]);
        }
    }
    // Rows with LEDs but nothing to add still get the frame's scale, so the reference curves show.
    if (s.SpectrumMax == 0 && std::find(s.drawn.begin(), s.drawn.end(), true) != s.drawn.end())
        s.SpectrumMax = 1;
    return s;
}

int FillColour(int k, double d)
{
    const SpectralTables& t = Tables();
    auto channel = [k, d](const Samples& table, double max) {
        // Linear between samples k and k + 1, so k may be at most 59.
        const double v = table[size_t(k)] + (table[size_t(k + 1)] - table[size_t(k)]) * d / 5;
        return int(Max(Int(255 * v / max), 0.0));
    };
    const int r = channel(t.ColourMatchR, t.ColourMatchMaxR);
    const int g = channel(t.ColourMatchG, t.ColourMatchMaxG);
    const int b = channel(t.ColourMatchB, t.ColourMatchMaxB);
    return r + 256 * g + 65536 * b;
}

double FillValue(const Spectrum& s, int k, double d)
{
    if (s.SpectrumMax == 0)
        return 0;
    // With samples 0.4 and 0.8, a maximum of 0.8 and d = 2.5, the height is 0.6 / 0.8 = 0.75.
    const double a = s.Combined[size_t(k)], b = s.Combined[size_t(k + 1)];
    return (a + (b - a) * d / 5) / s.SpectrumMax;
}

std::optional<double> Pur(const Spectrum& s, double par)
{
    if (s.SpectrumMax == 0)
        return std::nullopt;
    double sumS = 0, sumC = 0;
    // Each 5 nm step counts by its left sample, so 700 nm is left out. The scale cancels in the
    // quotient: a PAR of 200 with a mean sensitivity of 0.6 gives 120.
    for (int k = 0; k < kSamples - 1; ++k) {
        sumS += s.Combined[size_t(k)] / s.SpectrumMax;
        sumC += Tables().ChlorophyllSensitivity[size_t(k)] * s.Combined[size_t(k)] / s.SpectrumMax;
    }
    // Reached when the rows add nothing and the maximum is only the fallback 1.
    if (sumS == 0 || !std::isfinite(sumS))
        return std::nullopt;
    return par * sumC / sumS;
}

double RowCurveFactor(const Spectrum& s, int row, const std::array<double, kRows + 1>& irrad,
                      double irradiance)
{
    if (irradiance == 0 || !std::isfinite(irradiance) || !(s.ShapeSum[size_t(row)] > 0) || s.SpectrumMax == 0)
        return 0;
    // The weight of CombineSpectrum over the maximum, so that the row curves add up to the fill;
    // both formulas must stay alike.
    return irrad[size_t(row)] / irradiance * s.ShapeSum[0] / s.ShapeSum[size_t(row)] / s.SpectrumMax;
}

RowCurve RowCurveOf(const LedRecord& rec, double factor)
{
    RowCurve c;
    const double peak = PeakWavelength(rec.Name);
    // A white LED's curve and that of a peak outside the graph start from the base line.
    if (rec.SpectrumType == 0 && peak >= 400 && peak <= 700)
        c.y[0] = factor * Gaussian(400, peak);
    const Samples shape = RowShapes(rec);
    for (int k = 1; k < kSamples; ++k) {
        c.y[size_t(k)] = factor * shape[size_t(k)];
        // The strict comparison keeps the shortest wavelength among equal maxima.
        if (c.y[size_t(k)] > c.peak) {
            c.peak = c.y[size_t(k)];
            c.peakWavelength = Wavelength(k);
        }
    }
    return c;
}

std::optional<Samples> SunlightCurve(double depth)
{
    auto s = [depth](double lambda) {
        // Attenuation per metre grows with wavelength, about 0.0045 at 400 nm and 0.68 at 700 nm.
        // At depth -10 about 96% of the violet remains but only 0.1% of the red.
        const double a = 5.7e-6 * std::exp(0.0167 * lambda);
        // Exponent of Planck's law for a black body at 6500 K, with the wavelength converted to
        // metres.
        const double g = 1.987851e-25 / 1.38066e-23 / (lambda * 1e-9) / 6500;
        const double b = 3e8 * 3e8 * 1.325234e-33 / std::pow(lambda * 1e-9, 5) / (std::exp(g) - 1);
        return b / 4.7422146217162598e13 * std::exp(depth * a);
    };
    double m = 0;
    for (int k = 0; k < kSamples - 1; ++k)
        m = Max(m, s(Wavelength(k)));
    // A very great depth makes every sample underflow to 0, and dividing by that maximum would
    // give NaN.
    if (!(m > 0) || !std::isfinite(m))
        return std::nullopt;
    Samples out{};
    for (int k = 0; k < kSamples; ++k) {
        out[size_t(k)] = s(Wavelength(k)) / m;
        if (!std::isfinite(out[size_t(k)]))
            return std::nullopt;
    }
    return out;
}

QPointF ChartPoint(double x, double y)
{
    // Pixel rows grow downward, hence the subtraction: (0.3, 0.3) lies at (152.3, 263.4).
    return {kChartLeft + kChartScaleX * x, kChartBase - kChartScaleY * y};
}

} // namespace Led
