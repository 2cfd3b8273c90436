// The picture the logbook draws its charts into: a fixed user scale over an image at the screen's
// pixel density, painted as is.

#include "LogBook.h"

#include "shell/drawing/ScreenImage.h"
#include "shell/formulas/Colour.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Logbook;

LogPicture::LogPicture(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and moved would stay silent
    // as the pointer merely passes over the chart.
    setMouseTracking(true);
}

void LogPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // A null image has nothing to paint, so the window colour alone is shown.
    if (!Image.isNull())
        p.drawImage(0, 0, Image);
}

// Starts a new drawing and sets the user scale that the drawing methods convert from. A width or
// height that is zero, negative or NaN becomes 1, so PixelsPerUnit never divides by zero. The
// update only queues a repaint: what is drawn straight after Clear, before control returns to the
// event loop, appears with it. The drawing methods ask for no repaint themselves.
void LogPicture::Clear(double width, double height)
{
    RenewScreenImage(Image, *this, palette().color(QPalette::Window));
    ScaleWidth = width > 0 ? width : 1;
    ScaleHeight = height > 0 ? height : 1;
    update();
}

std::pair<double, double> LogPicture::PixelsPerUnit() const
{
    // The picture's own pixels, not its device's: the painter scales to the screen's density.
    const QSize pixels = LogicalSize(Image);
    // An image 600 logical pixels wide under a ScaleWidth of 300 gives 2 pixels per unit. The two
    // axes are independent and may differ.
    return {pixels.width() / ScaleWidth, pixels.height() / ScaleHeight};
}

namespace {

QColor Colour(int value)
{
    return QColor::fromRgb(ColourToRgb(value));
}

} // namespace

void LogPicture::Line(double x1, double y1, double x2, double y2, int colour, int penWidth, bool dotted)
{
    QPainter p(&Image);
    p.setPen(WholePixelPen(Colour(colour), penWidth, Image.devicePixelRatio(),
                           dotted ? Qt::DotLine : Qt::SolidLine));
    const auto [sx, sy] = PixelsPerUnit();
    p.drawLine(QPointF(x1 * sx, y1 * sy), QPointF(x2 * sx, y2 * sy));
}

void LogPicture::Circle(double x, double y, double radius, int colour, int fill, int penWidth)
{
    QPainter p(&Image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Colour(colour), penWidth));
    p.setBrush(Colour(fill));
    const auto [sx, sy] = PixelsPerUnit();
    // The radius counts in vertical units and serves both axes, so the circle stays round when the
    // two scales differ.
    const double r = radius * sy;
    p.drawEllipse(QPointF(x * sx, y * sy), r, r);
}

void LogPicture::Box(double x1, double y1, double x2, double y2, int colour, int penWidth)
{
    QPainter p(&Image);
    p.setPen(WholePixelPen(Colour(colour), penWidth, Image.devicePixelRatio()));
    const auto [sx, sy] = PixelsPerUnit();
    // The corners may come in either order: normalized turns a negative width or height into a
    // positive one.
    p.drawRect(QRectF(QPointF(x1 * sx, y1 * sy), QPointF(x2 * sx, y2 * sy)).normalized());
}

void LogPicture::FilledBox(double x1, double y1, double x2, double y2, int colour, bool hatched)
{
    QPainter p(&Image);
    p.setPen(WholePixelPen(Colour(colour), 1, Image.devicePixelRatio()));
    p.setBrush(QBrush(Colour(colour), hatched ? Qt::DiagCrossPattern : Qt::SolidPattern));
    const auto [sx, sy] = PixelsPerUnit();
    // A bar drawn upwards has its second y above the first, which makes the raw height negative
    // until it is normalized.
    p.drawRect(QRectF(QPointF(x1 * sx, y1 * sy), QPointF(x2 * sx, y2 * sy)).normalized());
}

void LogPicture::FilledArea(const std::vector<QPointF>& outline, int colour)
{
    QPainter p(&Image);
    p.setPen(WholePixelPen(Colour(colour), 1, Image.devicePixelRatio()));
    p.setBrush(Colour(colour));
    const auto [sx, sy] = PixelsPerUnit();
    QPolygonF polygon;
    for (const QPointF& point : outline)
        polygon << QPointF(point.x() * sx, point.y() * sy);
    // The polygon closes itself: the outline need not repeat its first point.
    p.drawPolygon(polygon);
}

void LogPicture::Text(double x, double y, const QString& text, int colour, bool bold)
{
    QPainter p(&Image);
    QFont f = ChartFont;
    f.setBold(bold);
    p.setFont(f);
    p.setPen(Colour(colour));
    const auto [sx, sy] = PixelsPerUnit();
    const QFontMetricsF m(f);
    // The y given is the top of the text, while drawText expects the baseline, hence the ascent
    // added in pixels after scaling.
    p.drawText(QPointF(x * sx, y * sy + m.ascent()), text);
}

// Measures in user units, so that callers can centre or right-align with the result. The bold flag
// must match the one given to Text, since bold letters have other widths. On a widget 600 pixels
// wide with a ScaleWidth of 300, a text of 50 pixels measures 25 units.
double LogPicture::TextWidth(const QString& text, bool bold) const
{
    QFont f = ChartFont;
    f.setBold(bold);
    return QFontMetricsF(f).horizontalAdvance(text) * ScaleWidth / std::max(1, width());
}

// The height is that of a line in the font, whatever the text, hence the unnamed argument.
double LogPicture::TextHeight(const QString&, bool bold) const
{
    QFont f = ChartFont;
    f.setBold(bold);
    return QFontMetricsF(f).height() * ScaleHeight / std::max(1, height());
}

// Turns a widget position, such as the one pressed or moved carries, into chart units. The floor
// of 1 avoids a division by zero on a widget without size.
QPointF LogPicture::ToUser(QPointF pixel) const
{
    return QPointF(pixel.x() * ScaleWidth / std::max(1, width()),
                   pixel.y() * ScaleHeight / std::max(1, height()));
}

void LogPicture::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event->position(), event->button());
}

void LogPicture::mouseMoveEvent(QMouseEvent* event)
{
    emit moved(event->position());
}
