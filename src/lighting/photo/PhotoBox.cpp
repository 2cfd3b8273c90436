/*
 * Shows an image in a widget, passes mouse events on as numbered signals, and offers pixel helpers
 * that mark an image by inverting it. The widget only paints Image and reports the mouse; a window
 * that changes Image must ask for the repaint itself. The inversion helpers work on the image
 * alone and go through InvertPixel, which ignores points outside it, so callers may pass
 * coordinates dragged off the picture.
 */
#include "PhotoBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

PhotoBox::PhotoBox(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the background before painting, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PhotoBox::ClearImage()
{
    Image = QImage(size(), QImage::Format_RGB32);
    Image.fill(Back);
}

void PhotoBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Back);
    if (!Image.isNull())
        p.drawImage(0, 0, Image);
}

namespace {

// Works on a set of buttons, so the numbers add up: left and right held together give 3.
int ButtonNumber(Qt::MouseButtons buttons)
{
    int n = 0;
    if (buttons & Qt::LeftButton)
        n |= 1;
    if (buttons & Qt::RightButton)
        n |= 2;
    if (buttons & Qt::MiddleButton)
        n |= 4;
    return n;
}

} // namespace

void PhotoBox::mousePressEvent(QMouseEvent* event)
{
    // A press names the button that changed, through button(); a move has none and reports those
    // held, through buttons().
    emit MouseDown(ButtonNumber(event->button()), event->position().x(), event->position().y());
}

void PhotoBox::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove(ButtonNumber(event->buttons()), event->position().x(), event->position().y());
}

void PhotoBox::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseUp(ButtonNumber(event->button()), event->position().x(), event->position().y());
}

// Red sits in the lowest byte, the reverse of QRgb: 65535 is red 255, green 255, blue 0, a yellow.
QColor ColourFromValue(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QImage SetUpDrawing(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(236, 242, 248));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Positions are fractions of the size, so the drawing follows the box; pen widths and small
    // offsets stay in pixels.
    const double w = size.width(), h = size.height();
    // The board on the floor of the tank.
    const QRectF board(w * 0.30, h * 0.80, w * 0.40, h * 0.06);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(board);
    // The luminaire and its light.
    const QRectF lamp(w * 0.32, h * 0.06, w * 0.36, h * 0.08);
    QPainterPath beam;
    beam.moveTo(lamp.left() + 6, lamp.bottom());
    beam.lineTo(lamp.right() - 6, lamp.bottom());
    beam.lineTo(board.right(), board.top());
    beam.lineTo(board.left(), board.top());
    beam.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 246, 200, 170));
    p.drawPath(beam);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(70, 80, 95));
    p.drawRoundedRect(lamp, 4, 4);
    // The camera, looking down at the board.
    const QRectF body(w * 0.74, h * 0.38, w * 0.12, h * 0.12);
    p.setBrush(QColor(40, 40, 45));
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(QColor(90, 100, 120));
    p.drawEllipse(QPointF(body.left() - 2, body.center().y() + 4), h * 0.045, h * 0.045);
    p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
    p.drawLine(QPointF(body.left() - 6, body.center().y() + 8), board.center());
    return img;
}

void InvertPixel(QImage& img, int x, int y)
{
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return;
    const QRgb c = img.pixel(x, y);
    img.setPixel(x, y, qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)));
}

void InvertOutline(QImage& img, QPoint a, QPoint b)
{
    const QRect r = QRect(a, b).normalized();
    for (int x = r.left(); x <= r.right(); ++x) {
        InvertPixel(img, x, r.top());
        // On a rectangle one row high, a second inversion of the same pixel would undo the first.
        if (r.bottom() != r.top())
            InvertPixel(img, x, r.bottom());
    }
    // The corners belong to the horizontal edges already drawn, so the sides skip them. A
    // rectangle 4 wide and 3 high inverts 4 + 4 + 1 + 1 = 10 pixels.
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        InvertPixel(img, r.left(), y);
        if (r.right() != r.left())
            InvertPixel(img, r.right(), y);
    }
}

void InvertFilled(QImage& img, QPoint a, QPoint b)
{
    // Clipping first spares the loops a walk over points outside; with no overlap the rectangle is
    // empty and neither loop runs.
    const QRect r = QRect(a, b).normalized().intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            InvertPixel(img, x, y);
}

void InvertColumn(QImage& img, int x, int from, int to)
{
    const int lo = std::max(0, std::min(from, to)), hi = std::min(img.height() - 1, std::max(from, to));
    for (int y = lo; y <= hi; ++y)
        InvertPixel(img, x, y);
}
