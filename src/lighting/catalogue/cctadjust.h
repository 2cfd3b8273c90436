#pragma once

// Moving a two-channel luminaire (white + royal blue) to another colour temperature by dimming its
// channels differently at the same mean power, and what that does to the light in the tank.
// Channel settings are whole percentages (100 = full power; the blue channel may be pushed beyond).
// The luminaire is modelled as the white reference LED mixed with the royal-blue LED; its native
// blue share is the one that gives its native colour temperature. No widgets here.

#include <QString>
#include <array>

namespace CctAdjust {

// A colour temperature above this, or 0, cannot be shown: the window writes "???".
constexpr float kLargestShownCct = 1000000;

// Light of a channel setting.
struct Mix {
    bool lit = false;    // false: both channels give no light; share and cct are then meaningless
    float blueShare = 0; // share of blue light in the output
    float cct = 0;       // colour temperature in kelvin, 0 when it cannot be computed
};
// `nativeBlue` is BlueFractionForCct of the luminaire's native colour temperature.
Mix ChannelMix(float nativeBlue, int bluePercent, int whitePercent);

bool CctShown(float cct);
// "???" or the colour temperature with three significant digits.
QString CctText(float cct);
// "60%"
QString ChannelText(int percent);
// The mean of the two channels without unit or leading blank: "75", "75.5".
QString AverageText(int bluePercent, int whitePercent);

// The goal search over whole blue percentages, the two channels adding up to 200 × percent.
// The first pass keeps blue within 100 %; the second, which the user asks for, lets blue go beyond
// 100 % (the blue cursor's range grows with it). Both passes stop as soon as the white channel would
// fall below 0 %: there is nothing left to trade for blue.
struct SearchResult {
    bool set = false;        // a setting within 100 % of white was made; otherwise the cursors stay
    int blue = 0, white = 0; // the last setting made
    int blueMax = 100;       // the blue cursor's range afterwards
    float cct = 0;           // colour temperature of the last setting (the start value when none)
    bool reached = false;    // the goal is not above `cct`
    bool whiteEmpty = false; // the pass ended with the white channel at 0 % or unable to go lower
};
// `startCct` is the colour temperature the pass starts from (the reset setting's, or the first
// pass's result); `blueMax` the blue cursor's range at the start.
SearchResult SearchChannels(double goal, float percent, float nativeBlue, float startCct, int blueMax,
                            bool beyondFullBlue);

// Illuminance and PAR at the water surface for the mix, from the values the caller gave at
// `inputCct` and the starting setting `percent` of both channels.
struct Surface {
    double lux = 0;
    double par = 0;
};
Surface SurfaceLight(double luxTop, double parTop, float percent, float inputCct, float mixCct,
                     int bluePercent, int whitePercent);

// Chromaticity of the mix for a blue share.
struct Point {
    double x = 0, y = 0;
};
Point MixChromaticity(float blueShare);
// Where that point falls on the 150-pixel chromaticity picture (x and y from 0 to 0.45, y upward).
Point DiagramPixel(const Point& xy);

// The colour of the light, brightest channel at 255 (no gamma), as 0..255 channel values.
std::array<double, 3> LightColour(const Point& xy);
// That colour seen through `transmission`, as a colour value R + 256·G + 65536·B (halves to even).
int FadedColour(const std::array<double, 3>& rgb, double transmission);

// One line of values in the water column: "<lux> Lux / <PAR>µE/m².s", or " / ? µE/m².s" when the
// luminaire gives no PAR.
QString ValuesLine(double lux, double par, bool parKnown);
// The three lines: at the surface, at half the water height and at the bottom.
std::array<QString, 3> ColumnLines(const Surface& top, double waterHeightCm);

} // namespace CctAdjust
