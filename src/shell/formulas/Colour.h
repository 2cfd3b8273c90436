#pragma once

// Colour arithmetic shared by the tools: result fields coloured by their distance to a goal, readable
// text on a coloured ground, and colour temperatures of measured or mixed light.
// A colour value is R + 256·G + 65536·B, red in the low byte, each channel 0 to 255.

#include <QString>

// Green at the goal, yellow at half the tolerance, red at the tolerance or beyond; light grey for an
// empty text. `tolerance` is in percent.
double DeviationColour(const QString& text, double target, int tolerance);

// sRGB (D65) primaries applied to the channels as given (no gamma expansion). Black raises a run-time
// error: there is no chromaticity without light.
void RgbToChromaticity(double r, double g, double b, double& x, double& y, double& z);

// Hue, saturation and lightness on the 0-239 scale of the colour pickers.
void RgbToHsl240(int r, int g, int b, int& h, int& s, int& l);

// hue 0-360 degrees, saturation and value 0-100 %. A hue outside 0-360 gives black.
int HsvToRgb(int hue, int saturation, int value);

// White text on dark grounds, black on light ones.
int ContrastTextColour(int colour);

// Correlated colour temperature (Hernández-Andrés, Lee and Romero 1999): 0 outside the band around
// the Planckian locus, 100 000 000 where the exponentials would overflow.
double CctFromXy(double x, double y);

// The exponential part of CctFromXy alone, without the band test (the LED mix has its own band).
double CctExponential(double x, double y);

// &HBBGGRR colour value to a QColor-friendly 0xRRGGBB.
inline unsigned int ColourToRgb(int colour)
{
    const unsigned int c = static_cast<unsigned int>(colour);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
