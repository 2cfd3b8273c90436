#pragma once

// Small marks that charts share: a label turned a quarter turn to read upward, and a vertical
// dimension line with an arrow head at each end.

#include <QColor>
#include <QFont>
#include <QString>

class PictureBox;

namespace Annotations {

// Writes `text` turned a quarter turn anticlockwise (it reads from bottom to top). (x, y) are in the
// picture's units: x is where the label's right side goes (the bottom of the upright text), y its
// vertical middle. The whole text box is copied with the picture's background, so the label hides
// what lies under it.
void DrawUpwardLabel(PictureBox& picture, const QString& text, double x, double y, const QColor& colour,
                     const QFont& font);

// A dotted vertical line from y1 to y2 at x = width − a, a = 0.02 · the picture's width, with solid
// arrow heads (a long, a/2 to each side) pointing out to both ends.
void DrawDimensionLine(PictureBox& picture, double y1, double y2, const QColor& colour);

} // namespace Annotations
