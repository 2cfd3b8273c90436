#pragma once

// A picture box of the photo tools: what is drawn goes into an image kept for the window's
// lifetime, shown at the top left of the box; the mouse reaches the window through signals with the
// button as the tools number it (1 left, 2 right, 4 middle) and the point in pixels of the box.

#include <QImage>
#include <QWidget>

class PhotoBox : public QWidget {
    Q_OBJECT
public:
    explicit PhotoBox(QWidget* parent = nullptr);
    QImage Image;
    // Shown where the image does not reach.
    QColor Back = Qt::white;

    // A blank image of the box's size.
    void ClearImage();

signals:
    void MouseDown(int button, double x, double y);
    void MouseMove(int button, double x, double y);
    void MouseUp(int button, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The drawing that shows how the light is measured: a luminaire lighting a white board that a camera
// photographs.
QImage SetUpDrawing(QSize size);

// A colour value R + 256·G + 65536·B as a QColor.
QColor ColourFromValue(int value);

// Drawing by inversion: each channel c of a marked pixel becomes 255 - c, so marking the same pixels
// twice gives the picture back. Corners are included; each pixel is inverted once per call.
void InvertPixel(QImage& img, int x, int y);
void InvertOutline(QImage& img, QPoint a, QPoint b);
void InvertFilled(QImage& img, QPoint a, QPoint b);
// A vertical line from row `from` up to row `to` (both included), clipped to the picture.
void InvertColumn(QImage& img, int x, int from, int to);
