#include "shell/drawing/Translucent.h"

#include "shell/drawing/Bounded.h"
#include "shell/drawing/ScreenImage.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace Translucent {

namespace {

int RoundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// The spot's colour at a distance from its centre, from samples along the middle row (0, 64, 128,
// 192, 256 pixels out) and one in the corner (362 pixels out).
struct Sample {
    double distance;
    int r, g, b;
};

QImage MakeSpot(const std::array<Sample, 6>& samples)
{
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 512; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 512; ++x) {
            const double d = std::hypot(x + 0.5 - 256, y + 0.5 - 256);
            std::size_t i = 0;
            while (i + 2 < samples.size() && d > samples[i + 1].distance)
                ++i;
            const Sample& a = samples[i];
            const Sample& b = samples[i + 1];
            const double t = std::clamp((d - a.distance) / (b.distance - a.distance), 0.0, 1.0);
            auto mix = [t](int u, int v) { return static_cast<int>(u + (v - u) * t + 0.5); };
            line[x] = qRgb(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
        }
    }
    return image;
}

struct CacheKey {
    qint64 source;
    int w, h;
    int shape;
    int density; // the target's device pixel ratio, in hundredths
    bool operator==(const CacheKey&) const = default;
};
size_t qHash(const CacheKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.source, k.w, k.h, k.shape, k.density);
}

// The source stretched to the box with the shape cut into its alpha: a plan of many sources blends
// the same few spot sizes again and again, so each is scaled and cut once. It is made at the density
// of the picture it goes on (w × h in that picture's own pixels), so that its edge stays sharp there.
const QImage& ShapedPicture(const QImage& source, int w, int h, Shape shape, qreal ratio)
{
    static QHash<CacheKey, QImage> cache;
    const CacheKey key{source.cacheKey(), w, h, static_cast<int>(shape), qRound(ratio * 100)};
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    if (cache.size() > 256)
        cache.clear();
    QImage shaped = ScreenImage(QSize(w, h), ratio, Qt::transparent, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&shaped);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath path;
    const QRectF r(0, 0, w, h);
    switch (shape) {
    case Shape::Circle: path.addEllipse(r); break;
    case Shape::Rect: path.addRect(r); break;
    case Shape::RoundRect: {
        const double d = std::min(w, h);
        path.addRoundedRect(r, d / 2, d / 2);
        break;
    }
    }
    p.setClipPath(path);
    p.drawImage(r, source);
    p.end();
    return *cache.insert(key, shaped);
}

} // namespace

int BeamAlpha(double overlap, int full)
{
    if (!(overlap >= 1))
        overlap = 1;
    return std::clamp(RoundEven(std::pow(overlap, -0.833) * full), 0, 255);
}

int SpotAlpha(double litCount)
{
    if (!(litCount >= 1))
        litCount = 1;
    return std::clamp(RoundEven(std::pow(litCount, -0.35) * 255), 0, 255);
}

Shape ShapeFromText(const QString& text)
{
    if (text == QLatin1String("Circle"))
        return Shape::Circle;
    if (text == QLatin1String("Rect"))
        return Shape::Rect;
    return Shape::RoundRect;
}

const QImage& SpotPicture(int colourClass)
{
    static const std::array<QImage, 4> spots = {
        QImage(),
        MakeSpot({{{0, 228, 233, 239},
                   {64, 207, 216, 223},
                   {128, 187, 197, 206},
                   {192, 169, 177, 188},
                   {256, 101, 105, 108},
                   {362, 80, 83, 86}}}),
        MakeSpot({{{0, 67, 109, 171},
                   {64, 62, 102, 165},
                   {128, 57, 92, 158},
                   {192, 50, 82, 151},
                   {256, 47, 75, 140},
                   {362, 47, 66, 128}}}),
        MakeSpot({{{0, 59, 75, 144},
                   {64, 58, 68, 139},
                   {128, 54, 59, 133},
                   {192, 51, 52, 128},
                   {256, 54, 49, 123},
                   {362, 57, 44, 117}}}),
    };
    static const QImage none;
    return colourClass >= 1 && colourClass <= 3 ? spots[colourClass] : none;
}

void BlendFlat(QImage& target, const QPolygon& polygon, const QColor& colour, int alpha)
{
    if (polygon.size() < 3 || target.isNull())
        return;
    QPainter p(&target);
    p.setOpacity(std::clamp(alpha, 0, 255) / 255.0);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(polygon, Qt::WindingFill);
}

void BlendPictureInPolygon(QImage& target, const QPolygon& polygon, const QImage& source,
                           const QRect& sourceRect, int alpha)
{
    if (polygon.size() < 3 || target.isNull() || source.isNull())
        return;
    const QSize size = LogicalSize(target);
    const int w = size.width(), h = size.height();
    int left = w, top = h, right = 0, bottom = 0;
    for (const QPoint& pt : polygon) {
        left = std::min(left, pt.x());
        top = std::min(top, pt.y());
        if (pt.x() > right)
            right = std::min(pt.x(), w);
        if (pt.y() > bottom)
            bottom = std::min(pt.y(), h);
    }
    if (right <= left || bottom <= top)
        return;
    QPainter p(&target);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(QPolygonF(polygon));
    path.closeSubpath();
    p.setClipPath(path);
    p.setOpacity(std::clamp(alpha, 0, 255) / 255.0);
    p.drawImage(QRect(left, top, right - left, bottom - top), source, sourceRect);
}

void BlendPictureInShape(QPainter& p, const QSize& targetSize, const QRect& box, const QImage& source,
                         Shape shape, int alpha)
{
    if (box.width() <= 0 || box.height() <= 0 || source.isNull())
        return;
    if (!box.intersects(QRect(QPoint(0, 0), targetSize)))
        return;
    p.save();
    p.setOpacity(std::clamp(alpha, 0, 255) / 255.0);
    // A spot far larger than the picture is drawn through the clip rather than scaled whole: the
    // clip is its shape cut to the picture, and only the part of the spot's picture that shows is
    // scaled, so that a spot costs what the picture does whatever its size.
    if (static_cast<qint64>(box.width()) * box.height() > 16LL * targetSize.width() * targetSize.height() ||
        box.width() > 8192 || box.height() > 8192) {
        const QRectF picture(QPointF(0, 0), targetSize);
        const QRectF r(box);
        QPainterPath path;
        if (shape == Shape::Circle) {
            path = Bounded::EllipseWithin(r, picture);
        } else if (shape == Shape::Rect) {
            path.addRect(Bounded::RectWithin(r, picture));
        } else {
            // Corners rounded by the shorter side: a band between two discs at its ends.
            const double d = std::min(r.width(), r.height());
            const bool across = r.width() >= r.height();
            const QRectF first(r.topLeft(), QSizeF(d, d));
            const QRectF last(across ? QPointF(r.right() - d, r.top()) : QPointF(r.left(), r.bottom() - d),
                              QSizeF(d, d));
            const QRectF band = across ? r.adjusted(d / 2, 0, -d / 2, 0) : r.adjusted(0, d / 2, 0, -d / 2);
            QPainterPath middle;
            middle.addRect(Bounded::RectWithin(band, picture));
            path = Bounded::EllipseWithin(first, picture)
                       .united(Bounded::EllipseWithin(last, picture))
                       .united(middle);
        }
        const QRectF shown = Bounded::RectWithin(r, picture);
        if (!path.isEmpty() && !shown.isEmpty()) {
            p.setClipPath(path);
            const double sx = source.width() / r.width(), sy = source.height() / r.height();
            p.drawImage(shown, source,
                        QRectF((shown.left() - r.left()) * sx, (shown.top() - r.top()) * sy,
                               shown.width() * sx, shown.height() * sy));
        }
    } else {
        const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        p.drawImage(box.topLeft(), ShapedPicture(source, box.width(), box.height(), shape, ratio));
    }
    p.restore();
}

void BlendPictureInShape(QImage& target, const QRect& box, const QImage& source, Shape shape, int alpha)
{
    const QSize size = LogicalSize(target);
    if (target.isNull() || box.width() <= 0 || box.height() <= 0 ||
        !box.intersects(QRect(QPoint(0, 0), size)))
        return;
    QPainter p(&target);
    BlendPictureInShape(p, size, box, source, shape, alpha);
}

} // namespace Translucent
