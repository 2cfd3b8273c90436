#pragma once

// The colour of a photographed white board: where the photograph is painted in its box, which
// region of it is averaged, and how the camera's white-balance setting corrects the mean.
// Positions are pixels of the painted box, (0, 0) at the top left.

#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <functional>

namespace Photo {

// The photograph fitted at the top left of a box of `box` pixels, keeping its proportions `ratio`
// (width / height, single precision as the picture gives it): it fills the height when it is
// relatively narrower than the box, else the width.
QSize FitInBox(QSize box, float ratio);

// The averaged region: a margin of a tenth of the painted width on every side, both ends included.
struct Region {
    int left = 0, right = -1, top = 0, bottom = -1;
    long long Points() const;
    bool Empty() const { return right < left || bottom < top; }
};
Region AnalysisRegion(QSize painted);

struct WhiteBalance {
    QString text;
    double r, g, b;
};
// "6.000K", "6.500K" (neutral) and "7.000K", in the order of the list.
const std::array<WhiteBalance, 3>& WhiteBalanceTable();
constexpr int kNeutralWhiteBalance = 1;

struct ColourSums {
    double r = 0, g = 0, b = 0;
    long long count = 0;
};

// Adds row y of the region to the sums; with `whiten` each point read is then painted white, so the
// user sees the analysis go. Points outside the picture count as white.
void AddRegionRow(QImage& picture, const Region& region, int y, ColourSums& sums, bool whiten);

// The whole region at once (the benchmark and the tests; the window goes row by row).
ColourSums RegionSums(QImage& picture, const Region& region, bool whiten);

// The white-balanced mean, each channel's whole part; not limited to 255. Empty sums give nothing.
bool BalancedMean(const ColourSums& sums, const WhiteBalance& wb, std::array<double, 3>& mean);

// Reads a photograph already reduced to the size it is painted at in a box of `box` pixels (a JPEG is
// decoded at a fraction of its size, never whole), with its own proportions in `ratio`. A file that is
// no whole picture (empty, cut, damaged, or named as another kind) gives a null image; `refusal` (when
// given) then says why when the picture was refused for its size or its structure. `isAbandoned`, when
// given, stops the decoding once it is true (see DecodeJpeg).
QImage LoadFittedPicture(const QString& path, QSize box, float& ratio, QSize& painted,
                         QString* refusal = nullptr, const std::function<bool()>& isAbandoned = {},
                         QByteArray* read = nullptr);

} // namespace Photo
