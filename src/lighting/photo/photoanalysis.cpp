/*
 * Loads a picture scaled to fit a box and averages the colours of its inner region under a choice
 * of white balances. LoadFittedPicture gives the 32-bit pixels and the painted size, from which
 * AnalysisRegion derives the bounds; RegionSums adds the rows up and BalancedMean turns the sums
 * into a mean. The sums carry no white balance, so one pass over the pixels serves every row of
 * the table.
 */
#include "photoanalysis.h"

#include "picturefile.h"
#include "shell/core/Numeric.h"

#include <QPainter>

namespace Photo {

QSize FitInBox(QSize box, float ratio)
{
    int w = box.width(), h = box.height();
    // Written as a negation so that a NaN ratio also leaves the box as it is.
    if (!(ratio > 0) || h <= 0)
        return QSize(w, h);
    // A 400 × 300 box (1.33) with a ratio of 1.5 keeps its width, and its height becomes
    // Int(266.67).
    if (static_cast<float>(w) / static_cast<float>(h) > ratio)
        w = static_cast<int>(Int(static_cast<float>(h) * ratio));
    else
        h = static_cast<int>(Int(static_cast<float>(w) / ratio));
    return QSize(w, h);
}

long long Region::Points() const
{
    // Both edges belong to the region, hence the + 1; the cast comes first so that the product is
    // made in 64 bits.
    return Empty() ? 0 : static_cast<long long>(right - left + 1) * (bottom - top + 1);
}

Region AnalysisRegion(QSize painted)
{
    // The margin is a tenth of the width on all four sides: 400 × 300 gives columns 41 to 360 and
    // rows 41 to 260.
    const int m = painted.width() / 10;
    return Region{m + 1, painted.width() - m, m + 1, painted.height() - m};
}

const std::array<WhiteBalance, 3>& WhiteBalanceTable()
{
    static const std::array<WhiteBalance, 3> table = {{
        {QStringLiteral("6.000K"), 1.03251948080003, 1.03117731332786, 0.991256843674361},
        {QStringLiteral("6.500K"), 1, 1, 1},
        {QStringLiteral("7.000K"), 0.973871879765335, 0.975068929650235, 1.01367080001368},
    }};
    return table;
}

void AddRegionRow(QImage& picture, const Region& region, int y, ColourSums& sums, bool whiten)
{
    if (region.right < region.left)
        return;
    const bool rowInside = y >= 0 && y < picture.height();
    const QRgb* line = rowInside ? reinterpret_cast<const QRgb*>(picture.constScanLine(y)) : nullptr;
    QRgb* out = rowInside && whiten ? reinterpret_cast<QRgb*>(picture.scanLine(y)) : nullptr;
    double r = 0, g = 0, b = 0;
    for (int x = region.left; x <= region.right; ++x) {
        // Points outside the picture count as white, and stay in the count.
        if (line && x >= 0 && x < picture.width()) {
            // Read before it is whitened, so the sums hold the original colour.
            const QRgb c = line[x];
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            if (out)
                out[x] = qRgb(255, 255, 255);
        } else {
            r += 255;
            g += 255;
            b += 255;
        }
    }
    sums.r += r;
    sums.g += g;
    sums.b += b;
    sums.count += region.right - region.left + 1;
}

ColourSums RegionSums(QImage& picture, const Region& region, bool whiten)
{
    ColourSums sums;
    for (int y = region.top; y <= region.bottom; ++y)
        AddRegionRow(picture, region, y, sums, whiten);
    return sums;
}

bool BalancedMean(const ColourSums& sums, const WhiteBalance& wb, std::array<double, 3>& mean)
{
    if (sums.count <= 0)
        return false;
    const double n = static_cast<double>(sums.count);
    // Not clamped: a mean of 255 with a gain of 1.0325 gives Int(263.29).
    mean = {Int(wb.r * sums.r / n), Int(wb.g * sums.g / n), Int(wb.b * sums.b / n)};
    return true;
}

QImage LoadFittedPicture(const QString& path, QSize box, float& ratio, QSize& painted, QString* refusal,
                         const std::function<bool()>& isAbandoned, QByteArray* read)
{
    QImage img = ReadWholePicture(
        path,
        [&](const QSize& full, QSize& scaled) {
            // Set while the file is being read, so ratio and painted may have changed even when a
            // null image is returned.
            ratio = static_cast<float>(full.width()) / static_cast<float>(full.height());
            painted = FitInBox(box, ratio);
            // A JPEG is decoded at the nearest eighth above the painted size and smoothed the rest of the
            // way, the halftone stretch of a picture box; a bitmap is scaled after reading. With nothing
            // to paint the file is still decoded whole, to be sure it is a picture.
            if (painted.width() > 0 && painted.height() > 0)
                scaled = painted;
            return true;
        },
        refusal, isAbandoned, read);
    if (img.isNull())
        return {};
    // Not null, so the caller can tell an empty box from a failed read.
    if (painted.width() <= 0 || painted.height() <= 0)
        return QImage(1, 1, QImage::Format_RGB32);
    if (img.size() != painted)
        img = img.scaled(painted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Greyscale JPEGs come with one byte a pixel, while AddRegionRow reads QRgb values.
    return img.convertToFormat(QImage::Format_RGB32);
}

} // namespace Photo
