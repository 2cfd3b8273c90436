#pragma once

// The bar charts of the latest values against their norms: the large chart, the small one, and the
// strip of coloured boxes. Each bar shows where a value lies in its norm range on a -100 % (low
// bound) to +100 % (high bound) axis; parameters whose goal is 0 grow from the bottom line.

#include "chartcanvas.h"
#include "norms.h"

#include <QString>
#include <array>

namespace Logbook {

struct BarInputs {
    std::array<float, kParams + 1> values{}; // latest values, MissingValue when none
    float rh2 = MissingValue;
    NormTable norms;
    Goals goals;
    std::array<QString, kParams + 1> codes;
    bool corrected = false; // "Corrigées": hatched fills
    QString footerLeft, footerCentre, footerRight;
};

// Bar height in pixels of a value against its centre c and half-range r, within ±H/2.
int BarHeight(double value, double centre, double halfRange, int plotHeight);
// Bar height of a zero-goal parameter, from the bottom line, within 0..H.
int ZeroGoalBarHeight(double value, double high, int plotHeight);
// The percentage axis label: Str(k) padded to five characters, then "%".
QString PercentLabel(int k);
// The strip's colour for rH2: green above 28, red at 28 or below.
int Rh2Colour(float rh2);

// Index 1: the large chart; 2: the small one (coarser labels, no bounds, a frame).
void DrawBarGraph(ChartCanvas& canvas, int index, const BarInputs& in);
void DrawStrip(ChartCanvas& canvas, const BarInputs& in);
// The footer line at the bottom of a chart.
void DrawFooter(ChartCanvas& canvas, double scaleWidth, double scaleHeight, const BarInputs& in);

} // namespace Logbook
