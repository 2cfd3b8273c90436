/*
 * Keeps a drawing in Image and copies it to the widget at each paint event. The drawing methods
 * turn user units into pixels and go through Paint, which uses the batch painter if one is open,
 * else a painter of its own, and makes a blank image first where there is none. Drawing on an
 * existing image schedules no repaint, so Refresh must follow; Cls, Blank and PutBack schedule one
 * themselves.
 */
#include "shell/drawing/PictureBox.h"

#include "shell/drawing/ScreenImage.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantList>
#include <cmath>

namespace {
// Pixels of a user coordinate: halves to even, and far-off values held where a painter still copes.
int ToPixel(double v)
{
    // NaN fails v < 0, so it lands at the positive limit.
    if (!std::isfinite(v))
        return v < 0 ? -1000000 : 1000000;
    v = std::clamp(v, -1.0e6, 1.0e6);
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    // Qt then erases nothing before paintEvent, which must cover its whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Defined here because unique_ptr needs the complete QPainter to delete it. batch_ is declared
// after Image, so a painter still open ends before its image goes.
PictureBox::~PictureBox() = default;

void PictureBox::BeginBatch()
{
    if (Image.isNull())
        Cls();
    // Batches do not nest: a second call keeps the same painter, and the first EndBatch closes it.
    if (!batch_)
        batch_ = std::make_unique<QPainter>(&Image);
}

void PictureBox::EndBatch()
{
    batch_.reset();
}

template <typename F> void PictureBox::Paint(F&& draw)
{
    if (Image.isNull())
        Cls();
    if (batch_) {
        // The pen, hints and composition mode set for one mark must not reach the next.
        batch_->save();
        draw(*batch_);
        batch_->restore();
        return;
    }
    QPainter p(&Image);
    draw(p);
}

QVariant PictureBox::Kept() const
{
    return QVariantList{Image, BackColor, ScaleWidth, ScaleHeight};
}

void PictureBox::PutBack(const QVariant& kept)
{
    const QVariantList v = kept.toList();
    if (v.size() != 4)
        return;
    Image = v[0].value<QImage>();
    BackColor = v[1].value<QColor>();
    ScaleWidth = v[2].toDouble();
    ScaleHeight = v[3].toDouble();
    update();
}

void PictureBox::Cls()
{
    Blank(BackColor, QImage::Format_ARGB32_Premultiplied);
}

void PictureBox::Blank(const QColor& fill, QImage::Format format)
{
    // A batch in progress paints on the image being replaced.
    const bool batching = batch_ != nullptr;
    batch_.reset();
    RenewScreenImage(Image, *this, fill, format);
    // The new painter starts with default settings, and a pointer taken from ActivePainter earlier
    // is no longer valid.
    if (batching)
        batch_ = std::make_unique<QPainter>(&Image);
    update();
}

QSize PictureBox::PictureSize() const
{
    return LogicalSize(Image);
}

QColor PictureBox::PixelAt(QPoint point) const
{
    return ColourAtPoint(Image, point);
}

int PictureBox::PixelX(double x) const
{
    return ToPixel(x * PixelsPerUnitX());
}
int PictureBox::PixelY(double y) const
{
    return ToPixel(y * PixelsPerUnitY());
}

void PictureBox::FillBox(double x1, double y1, double x2, double y2, const QColor& colour)
{
    const int a = PixelX(x1), b = PixelX(x2), c = PixelY(y1), d = PixelY(y2);
    Paint([&](QPainter& p) {
        // The corners may come in any order; pixels 2 to 5 fill four columns.
        p.fillRect(QRect(QPoint(std::min(a, b), std::min(c, d)), QPoint(std::max(a, b), std::max(c, d))),
                   colour);
    });
}

void PictureBox::OutlineBox(double x1, double y1, double x2, double y2, const QColor& colour,
                            Qt::PenStyle style)
{
    const int a = PixelX(x1), b = PixelX(x2), c = PixelY(y1), d = PixelY(y2);
    Paint([&](QPainter& p) {
        p.setPen(WholePixelPen(colour, 1, Image.devicePixelRatio(), style));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(std::min(a, b), std::min(c, d)), QPoint(std::max(a, b), std::max(c, d))));
    });
}

void PictureBox::Line(double x1, double y1, double x2, double y2, const QColor& colour, Qt::PenStyle style)
{
    Paint([&](QPainter& p) {
        p.setPen(WholePixelPen(colour, 1, Image.devicePixelRatio(), style));
        p.drawLine(PixelX(x1), PixelY(y1), PixelX(x2), PixelY(y2));
    });
}

void PictureBox::MergeLine(double x1, double y1, double x2, double y2, const QColor& colour)
{
    Paint([&](QPainter& p) {
        p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        p.setPen(WholePixelPen(colour, 1, Image.devicePixelRatio()));
        p.drawLine(PixelX(x1), PixelY(y1), PixelX(x2), PixelY(y2));
    });
}

void PictureBox::Circle(double x, double y, double radius, const QColor& border, const QColor& fill)
{
    // The x scale serves both axes, so the circle stays round when the two scales differ.
    const int r = ToPixel(radius * PixelsPerUnitX());
    Paint([&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border, 1));
        p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        p.drawEllipse(QPoint(PixelX(x), PixelY(y)), r, r);
    });
}

void PictureBox::Print(double x, double y, const QString& text, const QColor& colour)
{
    const QFontMetrics m(font());
    Paint([&](QPainter& p) {
        p.setFont(font());
        p.setPen(colour);
        // drawText places the baseline: with y at pixel 20 and an ascent of 11, it is given 31 so
        // that the text's top is at 20.
        p.drawText(PixelX(x), PixelY(y) + m.ascent(), text);
    });
}

double PictureBox::TextWidth(const QString& text) const
{
    const double s = PixelsPerUnitX();
    return s > 0 ? QFontMetrics(font()).horizontalAdvance(text) / s : 0;
}

double PictureBox::TextHeight(const QString&) const
{
    const double s = PixelsPerUnitY();
    // The height of one line, whatever the text holds; 0 when there is no usable scale.
    return s > 0 ? QFontMetrics(font()).height() / s : 0;
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), BackColor);
    // Drawn whole at its own density (the painter clips to the event's area): an image of the
    // screen's density shows pixel for pixel.
    if (!Image.isNull())
        p.drawImage(0, 0, Image);
    if (Border) {
        p.setPen(palette().color(QPalette::Mid));
        // drawRect's outline reaches one pixel past the given size, so a box 100 wide needs 99 to
        // end on its last column.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    // A picture that grows keeps what it shows and fills the new part with its background.
    if (!Image.isNull() && !size().isEmpty() &&
        (PictureSize() != size() || Image.devicePixelRatio() != devicePixelRatioF())) {
        // Old pixels keep their places while the user scale follows the new widget size, so marks
        // drawn later line up with earlier ones only after a full redraw. A box made smaller loses
        // what falls outside it.
        QImage grown = ScreenImage(*this, BackColor, Image.format());
        QPainter p(&grown);
        p.drawImage(0, 0, Image);
        p.end();
        Image = grown;
    }
    QWidget::resizeEvent(event);
}
