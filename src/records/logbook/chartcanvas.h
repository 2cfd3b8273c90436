#pragma once

// The surface the logbook's charts draw on, in the user units each chart sets (origin at the top
// left, y downwards). The window draws it into a picture; tests record what is drawn, so that the
// charts' geometry is checked without a window.
// Colours are R + 256 G + 65536 B.

#include <QString>

namespace Logbook {

class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;
    // The picture's size in pixels.
    virtual double PixelWidth() const = 0;
    virtual double PixelHeight() const = 0;
    // Clears the picture and makes it span `width` × `height` user units.
    virtual void Clear(double width, double height) = 0;
    virtual void Line(double x1, double y1, double x2, double y2, int colour, int penWidth = 1,
                      bool dotted = false) = 0;
    // A circle of `radius` vertical units, outlined in `colour` and filled with `fill`.
    virtual void Circle(double x, double y, double radius, int colour, int fill, int penWidth = 1) = 0;
    virtual void Box(double x1, double y1, double x2, double y2, int colour, int penWidth = 1) = 0;
    // A box outlined and filled with `colour`; `hatched` fills with a diagonal cross-hatch instead.
    virtual void FilledBox(double x1, double y1, double x2, double y2, int colour, bool hatched = false) = 0;
    // Text with its top left corner at (x, y).
    virtual void Text(double x, double y, const QString& text, int colour, bool bold = false) = 0;
    // Text sizes in user units.
    virtual double TextWidth(const QString& text, bool bold = false) const = 0;
    virtual double TextHeight(const QString& text, bool bold = false) const = 0;
};

constexpr int Rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

} // namespace Logbook
