#pragma once

// Reading a colour test kit from one photograph: black and white references set the levels of the
// photograph on show, rectangles measured on two chart patches and on the cuvette give each a hue,
// a saturation and a lightness, and the cuvette's value is interpolated between the patches' values
// on the channel the user chooses.
// Colours are QRgb of the picture on show; points outside it read white.

#include <QImage>
#include <array>
#include <optional>

namespace TestKit {

// The mean colour of the 11 × 11 square centred on (x, y); with `invert` each point is inverted
// after it is read, which marks the square on the photograph.
std::array<double, 3> ReferenceMeans(QImage& picture, int x, int y, bool invert);
// A reference whose channels add up to less than 384 is the black one; otherwise the white one.
bool IsBlackReference(const std::array<double, 3>& means);

// The level stretch between the references: k is the black's smallest channel, the gain
// 255 / (w - k) with w the white's largest channel (w - k is at least 1 by the classing above).
struct Levels {
    double k = 0, gain = 1;
};
Levels LevelsFrom(const std::array<double, 3>& white, const std::array<double, 3>& black);
// One pixel corrected; false (and the pixel kept) when a channel would fall below 0.
bool CorrectPixel(QRgb in, const Levels& levels, QRgb& out);
// Every pixel of the picture.
void CorrectPicture(QImage& picture, const Levels& levels);

// The figures of a measured mean colour (each channel to the nearest whole number).
struct RowFigures {
    int hue = 0;        // whole degrees 0..359
    int saturation = 0; // whole percent
    int lightness = 0;  // whole percent
    int entry = 0;      // hue name entry
};
RowFigures FiguresOf(int r, int g, int b);

// The absolute hue distance folded onto the circle: at most 180.
int HueDistance(int a, int b);

enum class Channel { Saturation, Hue, Lightness };
// The cuvette's value (row 0) from the two patches (rows 1 and 2) on one channel: nothing when the
// patches are equal on it or the cuvette is not measured (lightness 0).
std::optional<double> CuvetteValue(Channel channel, const std::array<int, 3>& values, int cuvetteLightness,
                                   double t1, double t2);

} // namespace TestKit
