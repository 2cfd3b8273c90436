#pragma once

// One laboratory analysis worked out from the element fields: the totals of trace elements and
// pollutants, sulphate from sulphur, alkalinity in ppm CaCO3, the ions in meq/l, chloride from the
// ionic balance, the remaining charge, dissolved solids and the salinity they imply (or the dissolved
// solids in ppm for reverse-osmosis water), density, specific gravity, and each element against its
// norm scaled to that salinity. Plain functions on texts and numbers; the window writes the texts.
//
// Units: alkalinity dKH; elements 2 to 11, 40 and 41 ppm; 12 to 39 ppb; salinity ppt (g/kg);
// temperature °C; colours R + 256 G + 65536 B.

#include "elementtable.h"

#include <QString>
#include <array>
#include <optional>

namespace Lab {

// Seawater holds more than this salinity (ppt); at or below it the page is reverse-osmosis water.
constexpr double SeawaterLimit = 1;
// The salinity search goes no higher: a mistyped total beyond it shows "?" instead of a result.
constexpr double HighestSalinity = 1000;

struct AnalysisInput {
    std::array<QString, ElementCount + 1> dose; // the texts of the element fields, index 1 to 41
    QString temperature;                        // the text of the temperature field
    bool chlorideTyped = false;                 // the chloride field holds a value not from the balance
};

struct NormCell {
    bool reached = false; // false: the element has no norm; its boxes keep what they show
    QString norm;
    QString delta;
    int back = 0; // background of the difference box
    int text = 0; // text colour of the difference box
    bool bold = false;
};

struct AnalysisPage {
    // False when a value or the total is beyond any water (a number too large to read, or solids
    // that no salinity up to HighestSalinity holds): the result boxes then show "?" and nothing else
    // of the page changes.
    bool valid = true;

    QString oligo, polluants, ppmSO4, ppmKH;
    QString ionsNa, ionsCa, ionsMg, ionsK, ionsSr, ionsSO4, ionsKH, ionsBr, ionsF, ionsCl;
    QString charge;
    int chargeColour = 0;
    std::optional<QString> chloride; // the chloride the balance implies, when it is written
    bool seawater = false;           // salinity above SeawaterLimit
    QString salTDS, pptppm, ppt, mv, sg;
    std::array<NormCell, ElementCount + 1> cells{}; // index 1 to 39 reached
    QString normeKHmax;

    double salinity = 0;  // ComputedSalinity
    double normScale = 0; // salinity / 35
};

// The alkalinity in ppm CaCO3 per dKH factor f(T, a) and the seawater density at 35 ppt it uses.
double Rho35(double t);
double AlkalinityFactor(double t, double a);

// The first salinity on the 0.001 ppt steps at which a litre of seawater at t °C holds tds g of
// solids, the same step as a search from 0 would stop at; nullopt beyond HighestSalinity.
std::optional<double> SalinityFromSolids(double tds, double t);

AnalysisPage ComputeAnalysis(const AnalysisInput& in, const ElementTable& table);

} // namespace Lab
