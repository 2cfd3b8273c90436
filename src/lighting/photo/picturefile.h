#pragma once

// Reading a photograph file for the photo tools, refusing every file that does not hold one whole
// picture. A decoder given a JPEG cut short fills the missing part with grey and only warns on the
// terminal; a bitmap cut short reads with its last rows missing. Either would then be analysed as a
// good photograph, so the file's own structure is walked to its end before anything is decoded.

#include "shell/files/Door.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

namespace Photo {

// The decoder ("jpeg", "png" or "bmp") for `bytes` when they hold one whole picture of that kind: a
// JPEG up to its end marker, with at least a bit of coded data for each 8 × 8 block its frame
// announces (the padding after its scans' data is none) and no more padding than MostZeroRun allows,
// a PNG up to its end chunk with every chunk's check sum right, a bitmap at least as long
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

// The most scans a JPEG may come in. A progressive photograph comes in a few passes, each adding to
// the picture; every pass costs the decoder a reading of its components' blocks, whatever their data,
// so that a file of a few kilobytes in thousands of passes holds it for many seconds. The progressions
// encoders write take 3 to 5 scans (a photo editor's), 6 (libjpeg's for grey), 10 (libjpeg's for
// colour, which every tool built on it writes) and 18 (libjpeg's for four inks): a hundred leaves five
// times the most of them.
constexpr std::uint64_t kMostScans = 100;
// The most times the scans of a JPEG may read its blocks together, each scan the blocks of the
// components it holds. libjpeg's progressions, which most tools write, read them 4.7 times (colour at
// full resolution) to 6 (grey, four inks), a photo editor's 3 to 5 scans fewer: twice the most of them
// leaves room for any progression an encoder chooses, and keeps the decoding of the largest picture
// the memory budget admits within a few times that of a real photograph.
constexpr std::uint64_t kMostPasses = 12;

// Decodes a whole picture held in memory, as it is stored (an EXIF orientation is not applied). A
// picture whose announced size is not CameraSized, a JPEG in more scans than kMostScans or whose
// scans read its blocks more than kMostPasses times, is refused before anything of it is decoded. A
// JPEG is decoded once, by DecodeJpeg, which refuses its data cut short or damaged, and a picture
// whose coefficients pass its budget; a bitmap or PNG by Qt's reader, scaled smoothly to the size
// asked. A refused or undecodable picture gives a null image; when it is refused for its size or its
// structure, `refusal` (when given) says so in the keeper's words, else it is left as it was.
// `isAbandoned` (when given) is asked now and then while a JPEG decodes: true stops it, with a null
// image.
QImage DecodeWholePicture(const QByteArray& bytes, const QString& fileName,
                          const PrepareDecoding& prepare = {}, QString* refusal = nullptr,
                          const std::function<bool()>& isAbandoned = {});

// The most bytes a photograph's file on a share may hold, read there whole: a camera's largest
// picture, a phone's or a photo editor's, stays well under it. A larger file is refused unread.
constexpr qint64 kMostPhotoFileBytes = qint64(512) << 20;
// How long a photograph's read may take, on a network share that answers slowly (a NAS over a poor
// link reads a camera's picture in seconds): past it the keeper is told, and the window goes on.
constexpr int kPhotoReadMs = 30000;

// The sentence for a photo whose read ended as `outcome`: "La photo <path> ne peut pas être lue : …".
QString UnreadPhotoText(const QString& path, const FileOutcome& outcome);

// The same for a file, read through the files' door (Files::ReadThrough): on the local disk as it is
// needed, on a share whole within kPhotoReadMs (a share that holds the read holds a helper, never
// this thread beyond the bound). A file that cannot be read gives a null image, `refusal` saying why
// (UnreadPhotoText). Its start is checked first: a file that does not start as a picture of its
// name's kind, announces no camera's size, is larger than such a picture holds, or whose decoding
// would take more memory than the decoder may (a bitmap or PNG past the 200 MB of the decoder's
// budget, a progressive JPEG past the budget the whole file's size gives) is refused before it is
// decoded, `refusal` saying so for its size. A JPEG holding more zeros in a row than its codes may
// (see MostZeroRun) is refused. `read` (when given) receives the picture's bytes when it decoded.
QImage ReadWholePicture(const QString& path, const PrepareDecoding& prepare = {}, QString* refusal = nullptr,
                        const std::function<bool()>& isAbandoned = {}, QByteArray* read = nullptr);

// What the photo windows tell the keeper of a refused picture: "Fichier image invalide", followed on
// the next line by why it was refused when that is known; a photograph refused for its size is not
// invalid, and only why is told.
QString RefusalMessage(const QString& refusal);

} // namespace Photo
