#pragma once

// A paint device that draws nothing and keeps the extent of what a painter is asked to cover on it:
// every shape filled with a brush, every clip and every image, in the device's pixels. A drawing
// bounded by its picture asks for nothing much larger than the picture, whatever its numbers.

#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <memory>

class ShapeRecorder : public QPaintDevice {
public:
    explicit ShapeRecorder(QSize size) : size_(size), engine_(std::make_unique<Engine>(this)) {}

    QList<QRectF> filled; // the shapes filled with a brush (text included)
    QList<QRectF> clips;
    QList<QRectF> images;

    // Everything asked for, in one list.
    QList<QRectF> All() const { return filled + clips + images; }

    QPaintEngine* paintEngine() const override { return engine_.get(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(ShapeRecorder* device) : QPaintEngine(AllFeatures), device_(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyBrush)
                brush_ = state.brush();
            if (state.state() & DirtyTransform)
                transform_ = state.transform();
            if ((state.state() & DirtyClipPath) && state.clipOperation() != Qt::NoClip)
                device_->clips << transform_.map(state.clipPath()).boundingRect();
            if ((state.state() & DirtyClipRegion) && state.clipOperation() != Qt::NoClip)
                device_->clips << transform_.mapRect(QRectF(state.clipRegion().boundingRect()));
        }
        void drawPath(const QPainterPath& path) override
        {
            if (brush_.style() != Qt::NoBrush)
                device_->filled << transform_.map(path).boundingRect();
        }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
        {
            if (mode == PolylineMode || brush_.style() == Qt::NoBrush || count < 1)
                return;
            device_->filled
                << transform_.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect();
        }
        void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
        {
            device_->images << transform_.mapRect(r);
        }
        void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
        {
            device_->images << transform_.mapRect(r);
        }

    private:
        ShapeRecorder* device_;
        QBrush brush_;
        QTransform transform_;
    };

    QSize size_;
    std::unique_ptr<Engine> engine_;
};
