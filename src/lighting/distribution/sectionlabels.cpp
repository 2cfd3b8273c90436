/*
 * Turns the luminaire's figures into the texts beside a section, and decides which gap distances
 * have room to be written. SectionLabels fills the lost share first, so that text survives when an
 * early return leaves the illuminance unknown.
 */
#include "sectionlabels.h"
#include "rampPower.h"

#include "shell/core/Numeric.h"
#include "shell/formulas/LightFormulas.h"

#include <algorithm>
#include <cmath>

namespace Distribution {

SectionLabelTexts SectionLabels(const LabelInputs& in)
{
    SectionLabelTexts t;
    if (in.lostFraction > 0)
        t.lost = QStringLiteral("Flux perdu : ") + FormatLike(in.lostFraction * 100, 999) + u'%';
    // Handed-over texts: a figure beyond the range of numbers leaves the illuminance unknown rather
    // than failing the window.
    const double flux = ValOrNaN(in.lumFlux), ppf = ValOrNaN(in.lumPpf);
    // Written as a negated test so that a NaN flux is refused too.
    if (!(flux > 0) || in.kr1 <= 0 || in.kr2 <= 0 || in.litAreaShown <= 0)
        return t;
    const PowerLight handed = ParsePowerLight(in.powerLight);
    const double power = handed.power, light = handed.light;
    const double F = in.kr1 * in.kr2 * light / 100;
    const double E = in.lostFraction > 0 ? F / ((1 - in.lostFraction) * in.litArea) : F / in.tankArea;
    const double lux = E * flux, par = E * ppf;
    // Catches what the first test lets through, such as a NaN ppf or a division by a zero tank
    // area.
    if (!std::isfinite(lux) || !std::isfinite(par))
        return t;
    const QString tail = QStringLiteral(" à") + Str(power) + u'%';
    auto label = [&](double v, double w) {
        QString s = Format3Sig(v) + QStringLiteral(" Lux");
        // The sign of the surface PAR decides for every label; when negative, only the Lux are
        // written.
        if (par >= 0)
            s += QStringLiteral(" / ") + Format3Sig(w) + QStringLiteral("µE/m².s");
        return s + tail;
    };
    t.known = true;
    t.surface = label(lux, par);
    // The same light on a smaller area: 3000 Lux over 1 m² become 6000 over 0.5 m².
    if (in.litArea / in.tankArea < 1)
        t.litArea = label(lux * in.tankArea / in.litArea, par * in.tankArea / in.litArea);
    const double T = WaterTransmission(in.waterCm), T2 = WaterTransmission(in.waterCm / 2);
    t.bottom = label(lux * T, par * T);
    t.middle = label(lux * T2, par * T2);
    return t;
}

std::vector<bool> ShownGapFigures(int count, double gap, double text, double space)
{
    std::vector<bool> shown(static_cast<std::size_t>(std::max(0, count)), false);
    double lastRight = 0;
    bool any = false;
    for (int k = 0; k < count; ++k) {
        const double left = k * gap + (gap - text) / 2;
        // The first figure needs its own flag because its left edge can be negative. With gap 30,
        // text 40 and space 5, the left edges −5, 25, 55, 85 show the first and third only.
        if (!any || left >= lastRight + space) {
            shown[static_cast<std::size_t>(k)] = true;
            lastRight = left + text;
            any = true;
        }
    }
    return shown;
}

} // namespace Distribution
