#pragma once

// What is drawn is bounded by the picture it is drawn on. Qt's painter follows an antialiased shape
// along its whole outline, however little of it shows: a disc of a million pixels whose edge crosses
// a picture of 400 × 300 took a fifth of a second to fill, and a long number typed into a height made
// hundreds of them. The shapes here are cut to the picture first, so that a shape costs what the part
// of it that shows costs, whatever its size; a shape the picture holds whole is drawn as before.
// Sizes are in the painter's own pixels.

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace Bounded {

// How far past the picture's edges a cut shape reaches, so that its cut edges never show: farther
// than an antialiased edge or a thin pen reaches into the picture.
constexpr double Margin = 2;

// The picture grown by Margin.
QRectF Grown(const QRectF& picture);

// The ellipse inscribed in `box`, as much of it as can show in `picture`: the ellipse itself when the
// grown picture holds it whole; else its part within the grown picture, its curve followed within a
// twentieth of a pixel; the grown picture when the ellipse covers it; empty when it misses it or has
// no size.
QPainterPath EllipseWithin(const QRectF& box, const QRectF& picture);

// `rect` cut to the grown picture (empty when it misses it).
QRectF RectWithin(const QRectF& rect, const QRectF& picture);

// Fills the ellipse inscribed in `box` with the painter's brush (and its pen), as drawEllipse does,
// drawing only what can show in `picture`.
void FillEllipse(QPainter& p, const QRectF& box, const QRectF& picture);

// The same for a rectangle.
void FillRect(QPainter& p, const QRectF& rect, const QRectF& picture);

} // namespace Bounded
