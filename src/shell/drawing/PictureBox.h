#pragma once

// A picture box: an image kept for the window's lifetime (covering and uncovering the window shows
// the drawing again, saving the graph saves that image) at its screen's pixel density, shown pixel
// for pixel on its background, inside a one-pixel border when it has one. Every picture a window
// keeps is one of these, whatever draws into it. For drawings it also has a user scale, so that the
// drawing code works in its own units (millimetres of a tank, days of a logbook) with x to the right
// and y downwards from the top-left corner. Sizes follow the program's 15 twips per pixel.

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

class QPainter;

class PictureBox : public QWidget {
    Q_OBJECT
    // What the picture shows and its scale, read and put back by the typing (shell/keyboard/WindowState):
    // a number on the way drew a picture the whole number does not.
    Q_PROPERTY(QVariant typingKept READ Kept WRITE PutBack)
public:
    static constexpr int TwipsPerPixel = 15;

    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    QImage Image;                 // what the picture shows, at its screen's pixel density
    QColor BackColor{64, 64, 64}; // what Cls fills with, and what shows where Image does not reach
    bool Border = false;          // a one-pixel frame drawn over the picture's edge (a saved one has none)
    double ScaleWidth = 1;        // user units across the picture
    double ScaleHeight = 1;       // user units down the picture

    // Size in twips, as the layout computations use it.
    int WidthTwips() const { return width() * TwipsPerPixel; }
    int HeightTwips() const { return height() * TwipsPerPixel; }
    // Pixels per user unit.
    double PixelsPerUnitX() const { return ScaleWidth > 0 ? width() / ScaleWidth : 0; }
    double PixelsPerUnitY() const { return ScaleHeight > 0 ? height() / ScaleHeight : 0; }

    // Clears to BackColor (and follows the widget's size and its screen's density).
    void Cls();
    // Makes Image a blank picture of the box in `format`, at its size and its screen's density,
    // filled with `fill`: a painter on it works in the box's own pixels.
    void Blank(const QColor& fill, QImage::Format format = QImage::Format_RGB32);
    // The picture's size in the box's own pixels, whatever its density.
    QSize PictureSize() const;
    // The colour shown at a point of the box (its own pixels); invalid outside the picture.
    QColor PixelAt(QPoint point) const;
    void Refresh() { update(); }

    // Drawing in user units. Boxes are given by two opposite corners and include both edges.
    void FillBox(double x1, double y1, double x2, double y2, const QColor& colour);
    void OutlineBox(double x1, double y1, double x2, double y2, const QColor& colour,
                    Qt::PenStyle style = Qt::SolidLine);
    void Line(double x1, double y1, double x2, double y2, const QColor& colour,
              Qt::PenStyle style = Qt::SolidLine);
    // A line merged into what lies under it (each channel the brighter of the two bits: light
    // added to light).
    void MergeLine(double x1, double y1, double x2, double y2, const QColor& colour);
    // A circle whose radius is in units of x; fill invalid = outline only.
    void Circle(double x, double y, double radius, const QColor& border, const QColor& fill = QColor());
    // Text whose top-left corner is at (x, y).
    void Print(double x, double y, const QString& text, const QColor& colour);
    // Text size in user units.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;

    int PixelX(double x) const;
    int PixelY(double y) const;

    // A drawing of thousands of marks keeps one painter open on the image from BeginBatch to
    // EndBatch instead of opening one per mark. Code that paints on Image itself meanwhile must use
    // ActivePainter (nullptr outside a batch).
    void BeginBatch();
    void EndBatch();
    QPainter* ActivePainter() const { return batch_.get(); }

    QVariant Kept() const;
    void PutBack(const QVariant& kept);

private:
    template <typename F> void Paint(F&& draw);
    std::unique_ptr<QPainter> batch_;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
