#include "shell/drawing/Bounded.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Bounded {

namespace {

// How far a chord of the cut ellipse may stand from its curve, in pixels.
constexpr double kCurveError = 0.05;
// The most chords one arc of the cut ellipse is followed with: an arc within the picture is no longer
// than its outline, and far fewer do at any real size.
constexpr int kMostChords = 4096;

bool Finite(const QRectF& r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

} // namespace

QRectF Grown(const QRectF& picture)
{
    return picture.adjusted(-Margin, -Margin, Margin, Margin);
}

QPainterPath EllipseWithin(const QRectF& given, const QRectF& picture)
{
    QPainterPath path;
    const QRectF box = given.normalized();
    if (!Finite(box) || !(box.width() > 0) || !(box.height() > 0))
        return path;
    const QRectF grown = Grown(picture);
    if (grown.contains(box)) {
        path.addEllipse(box);
        return path;
    }
    if (!grown.intersects(box))
        return path;

    const double cx = box.center().x(), cy = box.center().y();
    const double rx = box.width() / 2, ry = box.height() / 2;
    const auto inside = [&](double x, double y) {
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1;
    };
    // The cut shape is convex: its outline is made of the picture's corners the ellipse holds, the
    // points where the ellipse crosses the picture's edges, and the arcs between them that lie within
    // the picture.
    std::vector<QPointF> outline;
    int cornersIn = 0;
    for (const QPointF& corner : {grown.topLeft(), grown.topRight(), grown.bottomRight(), grown.bottomLeft()})
        if (inside(corner.x(), corner.y())) {
            outline.push_back(corner);
            ++cornersIn;
        }
    if (cornersIn == 4) {
        path.addRect(grown);
        return path;
    }
    // The crossings, each with its angle on the ellipse (x = cx + rx·cos t, y = cy + ry·sin t).
    std::vector<double> angles;
    const auto cross = [&](double x, double y) {
        outline.emplace_back(x, y);
        angles.push_back(std::atan2((y - cy) / ry, (x - cx) / rx));
    };
    for (const double x : {grown.left(), grown.right()}) {
        const double u = (x - cx) / rx;
        if (std::abs(u) > 1)
            continue;
        const double half = ry * std::sqrt((1 - u) * (1 + u));
        for (const double y : {cy - half, cy + half})
            if (y >= grown.top() && y <= grown.bottom())
                cross(x, y);
    }
    for (const double y : {grown.top(), grown.bottom()}) {
        const double v = (y - cy) / ry;
        if (std::abs(v) > 1)
            continue;
        const double half = rx * std::sqrt((1 - v) * (1 + v));
        for (const double x : {cx - half, cx + half})
            if (x >= grown.left() && x <= grown.right())
                cross(x, y);
    }
    // No crossing, and neither holds the other: they miss each other.
    if (angles.size() < 2)
        return path;
    std::sort(angles.begin(), angles.end());
    // A step of the angle whose chord stands within kCurveError of the curve where it bends most.
    const double major = std::max(rx, ry), minor = std::min(rx, ry);
    const double step = minor * std::sqrt(8 * kCurveError / major) / major;
    const double pi2 = 2 * std::acos(-1.0);
    for (std::size_t k = 0; k < angles.size(); ++k) {
        const double from = angles[k];
        const double to = k + 1 < angles.size() ? angles[k + 1] : angles.front() + pi2;
        const double middle = (from + to) / 2;
        if (!grown.contains(QPointF(cx + rx * std::cos(middle), cy + ry * std::sin(middle))))
            continue;
        const double chords = step > 0 ? std::ceil((to - from) / step) : kMostChords;
        const int n = static_cast<int>(std::clamp(chords, 1.0, double(kMostChords)));
        for (int j = 1; j < n; ++j) {
            const double t = from + (to - from) * j / n;
            outline.emplace_back(cx + rx * std::cos(t), cy + ry * std::sin(t));
        }
    }
    // Every point is on the outline of a convex shape: in the order of their angles around their mean
    // they trace it.
    QPointF mean(0, 0);
    for (const QPointF& q : outline)
        mean += q;
    mean /= static_cast<double>(outline.size());
    std::sort(outline.begin(), outline.end(), [&mean](const QPointF& a, const QPointF& b) {
        return std::atan2(a.y() - mean.y(), a.x() - mean.x()) <
               std::atan2(b.y() - mean.y(), b.x() - mean.x());
    });
    path.addPolygon(QPolygonF(QList<QPointF>(outline.begin(), outline.end())));
    path.closeSubpath();
    return path;
}

QRectF RectWithin(const QRectF& rect, const QRectF& picture)
{
    const QRectF r = rect.normalized();
    if (!Finite(r))
        return {};
    return r.intersected(Grown(picture));
}

void FillEllipse(QPainter& p, const QRectF& box, const QRectF& picture)
{
    if (Finite(box) && Grown(picture).contains(box.normalized())) {
        p.drawEllipse(box);
        return;
    }
    const QPainterPath cut = EllipseWithin(box, picture);
    if (!cut.isEmpty())
        p.drawPath(cut);
}

void FillRect(QPainter& p, const QRectF& rect, const QRectF& picture)
{
    if (Finite(rect) && Grown(picture).contains(rect.normalized())) {
        p.drawRect(rect);
        return;
    }
    const QRectF cut = RectWithin(rect, picture);
    if (!cut.isEmpty())
        p.drawRect(cut);
}

} // namespace Bounded
