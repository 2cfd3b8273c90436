#pragma once

// A photograph's JPEG decoded once, by the JPEG decoder itself, which is watched for the data missing
// or damaged as it reads: given data that ends before its picture does, it fills the rest with grey
// and only warns, and that warning refuses the picture. The pixels are those Qt's JPEG reader gives
// (the photo tools decoded through it before), so that every figure read from a photograph stays the
// same: the same decoder with Qt's settings, the same pixel format, the same reduction.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Photo {

// What walking a JPEG's segments tells before anything of it is decoded.
struct JpegWalk {
    bool whole = false;       // from its start-of-image marker to its end-of-image marker
    bool arithmetic = false;  // its frame coded with arithmetic codes rather than Huffman's
    std::uint64_t blocks = 0; // 8 × 8 blocks, as its first frame header announces them
    // Bytes of entropy-coded data the decoder reads, stuffing and restart markers left out, and the
    // padding after a scan's data (zeros the decoder skips) too: padding buys no memory.
    std::uint64_t coded = 0;
    std::uint64_t scans = 0;   // start-of-scan segments
    std::uint64_t scanned = 0; // blocks the scans read together, each scan its components' blocks
    // Whether its first scans, read code by code as the decoder reads them, hold a code for each block
    // it announces (the scans of a progressive picture's means, or every scan of a picture whose
    // components come in scans of their own), and its scans give every coefficient in full: its data
    // then holds at least a bit for each block.
    bool everyBlockCoded = false;
    // Where each scan's coded data ends: the offset of the first 0xFF of the marker after it.
    std::vector<std::size_t> scanEnds;
};

// Segments from the start-of-image marker to the end-of-image marker; the entropy-coded data after
// each start-of-scan runs to the next marker that is neither a stuffed 0xFF nor a restart marker.
// Bytes after the end marker (a camera's trailer) do not matter, nor stray bytes between two
// segments, which the decoder skips as some cameras leave them. A scan followed by more zeros than
// MostZeroRun allows is padding rather than a photograph: not whole.
JpegWalk WalkJpeg(const unsigned char* bytes, std::size_t size);

// The longest run of zero bytes a JPEG of `blocks` blocks may hold. Zeros are codes only where the
// codes of a flat picture are all zero bits, two bits a block at most (a mean's difference and the
// end of its block); past that, they are padding, and a writer leaves a few bytes of it, never a
// megabyte. A file of a few megabytes of zeros after its header is refused having read no more.
std::uint64_t MostZeroRun(std::uint64_t blocks);

// The bytes the decoder holds for one 8 × 8 block's coefficients: 64 of two bytes each.
constexpr std::uint64_t kBlockBytes = 128;

// One component of a frame: its sampling factors across and down.
struct Sampling {
    int h = 1, v = 1;
};

// The bytes the decoder holds for the coefficients of a whole picture of `width` × `height` pixels, as
// it sizes them: each component's blocks rounded up to whole sampling units, 64 coefficients each.
std::uint64_t CoefficientBytes(std::uint64_t width, std::uint64_t height,
                               const std::vector<Sampling>& components);

// The least memory the decoder may hold for the coefficients of a picture it must read whole before
// it gives a row: a progressive picture, or one whose components come in scans of their own. It keeps
// 128 bytes for each 8 × 8 block of the whole picture, whatever size is asked: 72 MB for a 24-megapixel
// photograph (4:2:0), 150 MB for a 50-megapixel one, 199 MB for one of 8 640 × 5 760 with its colour
// halved one way only (4:2:2). Any file may have that much.
constexpr std::size_t kCoefficientBudget = 200'000'000;

// Past kCoefficientBudget, the coefficients a file may make the decoder hold for each byte of its coded
// data. No Huffman coding spends less than a bit on a block (its first scan codes each block's mean):
// a flat picture saved progressive spends about one, 294 KB for 50 megapixels at full colour. A bit a
// block, 1 024 bytes of coefficients for each byte of data, opens every such picture, while a file
// made to cost the decoder, a few hundred kilobytes announcing hundreds of megapixels, is refused at
// once. Arithmetic codes have no such floor; their pictures are held to the same bound.
constexpr std::uint64_t kCoefficientsPerCodedByte = 8 * kBlockBytes;

// The most memory the decoder may hold for the coefficients of a picture whose scans hold `coded`
// bytes of data.
std::uint64_t CoefficientBudget(std::uint64_t coded);

// The same for the picture a walk found, whose coefficients take `held` bytes. A picture whose first
// scans hold a code for each block holds at least a bit for each: its coefficients are what its data
// holds. Huffman codes that miss blocks there are not the picture's data, and buy no memory; arithmetic
// codes, which cannot be read before they are decoded, buy what their bytes do.
std::uint64_t CoefficientBudget(const JpegWalk& walk, std::uint64_t held);

// The keeper's words for a photograph refused because decoding it would take `needed` bytes, more
// than the `allowed` ones.
QString SizeRefusal(std::uint64_t needed, std::uint64_t allowed);

// Decodes the JPEG in `bytes`. Once its header is read and its coefficients found within the budget
// its coded data gives, `prepare` gets the size it announces and may refuse it (false) or ask for the
// picture at another size in `scaled` (left empty: its own size); nothing of the picture is held
// before that. A reduced picture is decoded at the nearest eighth of
// its size at or above the one asked, then smoothed to that size. The picture comes as it is stored,
// its EXIF orientation not applied; greyscale in Format_Grayscale8, colour and CMYK in
// Format_RGB32. A null image when the decoder reports an error, the data missing (a segment ending
// early, the file ending early, a restart marker not found) or damaged (a code no table holds, scans
// out of their order, data left over at the end of a restart interval, or at the end of a scan more
// than the few bytes a writer leaves there, or than an eighth of a small picture's data: the decoder
// read its picture out of other data than the file's), or when the picture would pass Qt's allocation
// limit for one image. Its other warnings (bytes between segments, zeros after a scan's data, a few
// stray bytes after it, an unknown version) leave the picture whole. A picture whose coefficients
// would pass the budget its coded data gives is refused from its header, before the decoder holds them
// and before `prepare` is asked; `refusal` (when given) then says why, in the keeper's words.
// `isAbandoned` (when given) is asked now and then while the picture decodes: true stops the decoding,
// with a null image. Never throws.
QImage DecodeJpeg(const QByteArray& bytes,
                  const std::function<bool(const QSize& announced, QSize& scaled)>& prepare,
                  QString* refusal = nullptr, const std::function<bool()>& isAbandoned = {});
// The same with the walk of its segments already made.
QImage DecodeJpeg(const QByteArray& bytes, const JpegWalk& walk,
                  const std::function<bool(const QSize& announced, QSize& scaled)>& prepare,
                  QString* refusal = nullptr, const std::function<bool()>& isAbandoned = {});

} // namespace Photo
