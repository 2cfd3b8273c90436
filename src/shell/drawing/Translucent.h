#pragma once

// Light painted as translucent layers: a beam or a light spot is blended over a picture with one
// constant opacity, inside a polygon or a shape, so overlapping light builds up brightness instead of
// hiding what lies beneath. The opacity falls as more beams overlap or more sources are lit.
// Any chart may use these (beams of a tank section, spots of a plan, bands of a logbook graph).

#include <QColor>
#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QString>

class QPainter;

namespace Translucent {

// Opacity of a beam polygon among `overlap` beams: [overlap^-0.833 · full], halves to even
// (full 255 for a gradient beam, 128 or 64 for flat reflected light). An overlap below 1, or one that
// is not a number, counts as 1: the opacity never leaves 0..full.
int BeamAlpha(double overlap, int full);
// Opacity of one light spot among `litCount` lit sources: [N^-0.35 · 255] (1: 255, 2: 200, 10: 114,
// 100: 51). A count below 1 counts as 1.
int SpotAlpha(double litCount);

enum class Shape { Circle, Rect, RoundRect };
// "Circle" and "Rect" by name; any other text is the rounded rectangle.
Shape ShapeFromText(const QString& text);

// The 512 × 512 light-spot pictures of colour classes 1 (white), 2 (blue) and 3 (royal blue): radial
// gradients, brightest at the centre. Any other class gives a null image.
const QImage& SpotPicture(int colourClass);

// The pictures may have any pixel density: polygons, boxes and sizes are in the picture's own pixels
// (its size in device pixels over its device pixel ratio), as a painter on it works.

// Blends a flat colour inside the polygon (pixels, winding fill).
void BlendFlat(QImage& target, const QPolygon& polygon, const QColor& colour, int alpha);
// Blends `sourceRect` of `source` stretched into the polygon's bounding box, inside the polygon. The
// box's right and bottom stop at the picture's edge; its left and top may lie outside it, so a polygon
// past the left or top edge shows less of the gradient.
void BlendPictureInPolygon(QImage& target, const QPolygon& polygon, const QImage& source,
                           const QRect& sourceRect, int alpha);
// Blends the whole `source` stretched into `box`, inside the shape over that box: the inscribed
// ellipse, the box, or the box with corners rounded by its shorter side. Empty boxes draw nothing.
void BlendPictureInShape(QImage& target, const QRect& box, const QImage& source, Shape shape, int alpha);
// The same through a painter already open on a picture of `targetSize` (its own pixels; a batch of
// spots).
void BlendPictureInShape(QPainter& painter, const QSize& targetSize, const QRect& box, const QImage& source,
                         Shape shape, int alpha);
// The same, the box given by two corners (x1, y1)-(x2, y2) as the drawings hand it over.
inline void BlendSpot(QImage& target, int x1, int y1, int x2, int y2, const QImage& source, Shape shape,
                      int alpha)
{
    BlendPictureInShape(target, QRect(x1, y1, x2 - x1, y2 - y1), source, shape, alpha);
}

} // namespace Translucent
