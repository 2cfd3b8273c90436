#pragma once

// Reading a photograph file for the photo tools, refusing every file that does not hold one whole
// picture. A decoder given a JPEG cut short fills the missing part with grey and only warns on the
// terminal; a bitmap cut short reads with its last rows missing. Either would then be analysed as a
// good photograph, so the file's own structure is walked to its end before anything is decoded.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace Photo {

// The decoder ("jpeg", "png" or "bmp") for `bytes` when they hold one whole picture of that kind: a
// JPEG up to its end marker, with at least a bit of coded data for each 8 × 8 block its frame
// announces, a PNG up to its end chunk with every chunk's check sum right, a bitmap at least as long
// as its header says. `fileName` names the file: a name ending in .jpg, .jpeg,
// .png or .bmp must hold that kind (a PNG named .jpg is refused). Empty when refused. Never throws.
QByteArray WholePictureFormat(const QByteArray& bytes, const QString& fileName);

// The most pixels a photograph may announce. The largest sensors of cameras on sale hold about 150
// megapixels (14 204 × 10 652), and the high-resolution modes that merge several shots of one
// camera reach about 240 (19 008 × 12 672): 250 million covers every camera's picture. A file that
// announces more is no photograph: a few hundred bytes can announce 10 240 × 64 798 pixels, and
// the decoder holds the whole announced picture (a progressive JPEG keeps every coefficient of it)
// whatever size is asked of it, taking gigabytes and seconds before it finds the data missing.
constexpr long long kLargestPhotoPixels = 250'000'000;
// Whether a picture of this announced size may be decoded: a valid size of at most
// kLargestPhotoPixels.
bool CameraSized(const QSize& announced);

// What a caller asks of a picture before it is decoded: it gets the size the picture announces
// (always a camera's, see CameraSized) and may refuse it (false) or ask for the picture at another
// size in `scaled` (left empty: its own size).
using PrepareDecoding = std::function<bool(const QSize& announced, QSize& scaled)>;

// Decodes a whole picture held in memory, as it is stored (an EXIF orientation is not applied). A
// picture whose announced size is not CameraSized is refused before anything of it is decoded. A
// JPEG is decoded once, by DecodeJpeg, which refuses its data cut short or damaged; a bitmap or PNG
// by Qt's reader, scaled smoothly to the size asked. A refused or undecodable picture gives a null
// image.
QImage DecodeWholePicture(const QByteArray& bytes, const QString& fileName, const PrepareDecoding& prepare = {});

// The same for a file on disk; a file that cannot be read gives a null image.
QImage ReadWholePicture(const QString& path, const PrepareDecoding& prepare = {});

} // namespace Photo
