#pragma once

// Glass of a rectangular tank under its water: the thickness of the bottom and of the sides, the
// standard sheet to buy, the deflection of a sheet and the width of a belt (stiffener), and the
// split of the rock between live and dead rock. Lengths in whole millimetres unless said.
//
// The factors are polynomial fits of plate coefficients in the ratio of the pane's sides. A fit
// holds only over the ratios it was made on: beyond them it turns back and ends below zero. The
// thickness fits are therefore taken at the edge of their range (a longer plate needs no thicker
// glass than the edge of the range gives), and a deflection beyond its fit is not given at all.

#include <QString>
#include <optional>

namespace Glass {

// Factors, by ratio r.
double BottomFactor(double r);      // bottom on four edges, r = longer / shorter side
double BeltedFactor(double r);      // side held by a belt, r = height / side length
double FreeTopFactor(double r);     // side with a free top edge, r = height / side length
double FreeTopDeflection(double r); // r ≥ 1 (side over height or its inverse)
double BeltedDeflection(double r);
double BottomDeflection(double r);

// The largest ratio over which the fits were made; the thickness fits are held there.
constexpr double kBottomRatioLimit = 6;  // bottom, length over width
constexpr double kBeltedRatioLimit = 4;  // side held by a belt, height over length (the fit's top)
constexpr double kFreeTopRatioLimit = 7; // side with a free top, height over length
constexpr double kDeflectionRatioLimit = 6;

// Water pressure term √(p/6), p in N/mm² for a water height in mm.
double StressFactor(int waterMm);

struct Thicknesses {
    double bottomEdges = 0;   // bottom resting on its four edges
    double bottomSurface = 0; // bottom resting on its whole surface
    double belted[3] = {};    // index 1 length side, 2 width side
    double freeTop[3] = {};
};
Thicknesses ComputeThicknesses(int lengthMm, int widthMm, int waterMm);

// The standard sheet for a theoretical thickness: " 3" … " 19", or "?" above 18 mm.
QString StandardThickness(double thickness);

// Deflections (mm) of sheet t; nothing when the ratio lies beyond the fit or a dimension is not
// known yet (0). The caller keeps t above 0.
std::optional<double> FreeTopSag(int sideMm, int waterMm, double t);
std::optional<double> BeltedSag(int sideMm, int waterMm, double t);
std::optional<double> BottomSag(int lengthMm, int widthMm, int waterMm, double t);

// Largest deflection allowed: the larger dimension over 300.
double SagLimit(int a, int b);

// Width (mm) of a belt of thickness k (mm) holding the top of a side: the pane passes a third of
// its water load to its top edge, the belt spans the side as a simply supported beam and its glass
// works at 6 N/mm². Nothing when k is not above 0.
std::optional<double> BeltWidth(int sideMm, int waterMm, double k);

// ---- rock split: 7 × live (kg) + 10 × dead (kg) = water volume (litres) ----

// The live rock of an all-live split, from the dimensions in cm.
double AllLive(double length, double width, double height);
// The mass as it is written: one decimal, "." as decimal point, sign kept; "?" beyond any tank.
QString MassText(double kg);

// The graph's mass scale: 1, 2 or 5 times a power of ten per step, its top the first step at or
// above the all-live mass. Only for an all-live mass above 0.
struct MassScale {
    double top = 0;
    int steps = 1;
};
MassScale ScaleFor(double allLive);
// Label i of the scale, padded on the left to five characters.
QString ScaleLabel(const MassScale& scale, int i);

} // namespace Glass
