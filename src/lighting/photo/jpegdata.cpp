#include "jpegdata.h"

#include <QImageIOHandler>
#include <QtMath>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <jpeglib.h>
// After jpeglib.h: its configuration decides which messages there are.
#include <jerror.h>
}

namespace Photo {

namespace {

struct Watch {
    jpeg_error_mgr base; // first: the decoder only knows this part
    std::jmp_buf stop;
    const unsigned char* data = nullptr; // the file's first byte
    const JpegWalk* walk = nullptr;
};

// An error, or a warning that the data is not whole: the reading stops there.
[[noreturn]] void Stop(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Watch*>(info->err)->stop, 1);
}

// Whether the bytes the decoder skipped before a marker lay inside a scan's coded data and were data:
// the scan held more than the picture the decoder read from it, which then is not the file's (codes
// garbled, garbage written in, a frame announcing less than its data holds). Between two segments, or
// the zeros some cameras leave after the last block's data, they are a writer's quirk the file's
// picture does not see.
bool SkippedScanData(j_common_ptr info)
{
    const auto* watch = reinterpret_cast<const Watch*>(info->err);
    const int marker = info->err->msg_parm.i[1];
    if (marker >= 0xD0 && marker <= 0xD7)
        return true; // a restart marker only comes inside a scan
    const auto* source = reinterpret_cast<j_decompress_ptr>(info)->src;
    if (watch->walk == nullptr || source == nullptr || watch->data == nullptr)
        return false;
    // The decoder has taken every skipped byte: it stands on the marker's first 0xFF.
    const auto at = static_cast<std::size_t>(source->next_input_byte - watch->data);
    const std::vector<std::size_t>& ends = watch->walk->scanEnds;
    if (!std::binary_search(ends.begin(), ends.end(), at))
        return false;
    const auto skipped = static_cast<std::size_t>(std::max(info->err->msg_parm.i[0], 0));
    const unsigned char* from = watch->data + at - std::min(skipped, at);
    return std::any_of(from, watch->data + at, [](unsigned char byte) { return byte != 0; });
}

void Warned(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
        if (SkippedScanData(info))
            Stop(info);
        ++info->err->num_warnings;
        break;
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION: Stop(info);
    default: ++info->err->num_warnings;
    }
}

void Silent(j_common_ptr) {}

struct Progress {
    jpeg_progress_mgr base; // first: the decoder only knows this part
    const std::function<bool()>* isAbandoned = nullptr;
};

// Called by the decoder after every few rows or blocks it reads: a load the keeper left stops there.
void Progressed(j_common_ptr info)
{
    if ((*reinterpret_cast<const Progress*>(info->progress)->isAbandoned)())
        Stop(info);
}

// Everything a decoding changes, on the heap: after the jump back from an error, the function that
// set the jump may rely on no local value it changed since, only on this block behind a pointer it
// never changed. The decompressor is zero until it is made, and destroying it then is harmless.
struct Decoding {
    jpeg_decompress_struct info{};
    Watch watch{};
    Progress progress{};
    QSize scaled;
    QImage picture;
    ~Decoding() { jpeg_destroy_decompress(&info); }
};

// The reduction Qt's JPEG reader asks of the decoder for a picture wanted at `scaled`: the nearest
// eighth at or above it, never an enlargement.
void ChooseScale(jpeg_decompress_struct& info, const QSize& scaled)
{
    if (scaled.isEmpty() || info.image_width == 0 || info.image_height == 0)
        return;
    const double f =
        qMin(double(info.image_width) / scaled.width(), double(info.image_height) / scaled.height());
    info.scale_num = static_cast<unsigned>(qBound(1, qCeil(8 / f), 8));
    info.scale_denom = 8;
}

// The decoder writes a colour picture's rows straight into the picture, in the byte order of
// Format_RGB32 on this machine, with its fourth byte opaque.
constexpr J_COLOR_SPACE kRgb32Order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Decodes the whole picture into d.picture. Every local here is plain data: an error jumps over
// this frame.
bool DecodeRows(Decoding& d)
{
    jpeg_decompress_struct& info = d.info;
    ChooseScale(info, d.scaled);
    // Qt's reader keeps the decoder's own accurate transform and smooth upsampling at its default
    // quality, as the photo tools read: they are left as they are.
    jpeg_calc_output_dimensions(&info);
    QImage::Format format = QImage::Format_Invalid;
    if (info.output_components == 1) {
        format = QImage::Format_Grayscale8;
    } else if (info.output_components == 3) {
        format = QImage::Format_RGB32;
        info.out_color_space = kRgb32Order;
    } else if (info.output_components == 4 && info.out_color_space == JCS_CMYK) {
        format = QImage::Format_RGB32;
    } else {
        return false;
    }
    const QSize size(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (!QImageIOHandler::allocateImage(size, format, &d.picture))
        return false;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    JSAMPARRAY cmykRow = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                          info.output_width * 4, 1)
                              : nullptr;
    jpeg_start_decompress(&info);
    constexpr JDIMENSION kRowsAtOnce = 16;
    JSAMPROW rows[kRowsAtOnce];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        if (cmyk) {
            jpeg_read_scanlines(&info, cmykRow, 1);
            // Qt's reading of CMYK, Adobe's inverted CMYK included: each ink scaled by the black.
            const JSAMPLE* in = cmykRow[0];
            auto* out = reinterpret_cast<QRgb*>(d.picture.scanLine(static_cast<int>(first)));
            for (JDIMENSION x = 0; x < info.output_width; ++x, in += 4) {
                const int k = in[3];
                out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
            continue;
        }
        const JDIMENSION count = std::min(kRowsAtOnce, info.output_height - first);
        for (JDIMENSION k = 0; k < count; ++k)
            rows[k] = d.picture.scanLine(static_cast<int>(first + k));
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The bytes of coefficients the decoder holds for the picture: none for a picture in one interleaved
// scan, decoded row by row.
std::uint64_t HeldCoefficientBytes(jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(&info))
        return 0;
    std::vector<Sampling> components;
    for (int c = 0; c < info.num_components; ++c)
        components.push_back({info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor});
    return CoefficientBytes(info.image_width, info.image_height, components);
}

// The 8 × 8 blocks each component of a frame header (the segment after an SOF marker, its length left
// out) holds, by the component's identifier: its share of the picture cut in blocks. False for a
// header that announces none.
bool ComponentBlocks(const unsigned char* p, std::size_t length, std::array<std::uint64_t, 256>& blocks)
{
    if (length < 6)
        return false;
    const std::uint64_t height = (std::uint32_t(p[1]) << 8) | p[2];
    const std::uint64_t width = (std::uint32_t(p[3]) << 8) | p[4];
    const std::size_t components = p[5];
    if (components == 0 || length < 6 + 3 * components)
        return false;
    std::uint64_t hMax = 0, vMax = 0;
    for (std::size_t c = 0; c < components; ++c) {
        hMax = std::max<std::uint64_t>(hMax, p[7 + 3 * c] >> 4);
        vMax = std::max<std::uint64_t>(vMax, p[7 + 3 * c] & 0x0F);
    }
    if (hMax == 0 || vMax == 0)
        return false;
    for (std::size_t c = 0; c < components; ++c) {
        const std::uint64_t w = (width * (p[7 + 3 * c] >> 4) + hMax - 1) / hMax;
        const std::uint64_t h = (height * (p[7 + 3 * c] & 0x0F) + vMax - 1) / vMax;
        blocks[p[6 + 3 * c]] += ((w + 7) / 8) * ((h + 7) / 8);
    }
    return true;
}

// Megabytes as the keeper reads them (a million bytes), rounded up.
QString Megabytes(std::uint64_t bytes)
{
    return QString::number((bytes + 999'999) / 1'000'000);
}

} // namespace

JpegWalk WalkJpeg(const unsigned char* b, std::size_t n)
{
    JpegWalk walk;
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return walk;
    std::array<std::uint64_t, 256> componentBlocks{}; // of the first frame, by identifier
    bool framed = false;
    std::size_t i = 2;
    for (;;) {
        while (i < n && b[i] != 0xFF)
            ++i;
        while (i < n && b[i] == 0xFF)
            ++i;
        if (i >= n)
            return walk;
        const unsigned char marker = b[i++];
        if (marker == 0xD9) {
            walk.whole = walk.blocks > 0;
            return walk;
        }
        if (marker == 0x00 || marker == 0xD8)
            return walk;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (n - i < 2)
            return walk;
        const std::size_t length = (std::size_t(b[i]) << 8) | b[i + 1];
        if (length < 2 || n - i < length)
            return walk;
        // Every start-of-frame marker but those of the Huffman table (C4), the arithmetic conditioning
        // (CC) and the reserved C8; from C9 on, the frame's data is arithmetic-coded.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !framed) {
            framed = ComponentBlocks(b + i + 2, length - 2, componentBlocks);
            for (const std::uint64_t blocks : componentBlocks)
                walk.blocks += blocks;
            walk.arithmetic = marker >= 0xC9;
        }
        if (marker == 0xDA) {
            ++walk.scans;
            const std::size_t components = length >= 3 ? b[i + 2] : 0;
            for (std::size_t c = 0; c < components && 3 + 2 * c < length; ++c)
                walk.scanned += componentBlocks[b[i + 3 + 2 * c]];
        }
        i += length;
        if (marker != 0xDA)
            continue;
        for (;;) {
            const void* ff = i < n ? std::memchr(b + i, 0xFF, n - i) : nullptr;
            if (ff == nullptr)
                return walk;
            const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - b);
            walk.coded += at - i;
            std::size_t j = at + 1;
            while (j < n && b[j] == 0xFF)
                ++j;
            if (j >= n)
                return walk;
            if (b[j] == 0x00) {
                walk.coded += 1; // a 0xFF of data
                i = j + 1;
                continue;
            }
            if (b[j] >= 0xD0 && b[j] <= 0xD7) {
                i = j + 1;
                continue;
            }
            walk.scanEnds.push_back(at);
            i = at;
            break; // a marker: the scan is over
        }
    }
}

static_assert(sizeof(JBLOCK) == kBlockBytes);

std::uint64_t CoefficientBytes(std::uint64_t width, std::uint64_t height,
                               const std::vector<Sampling>& components)
{
    int hMax = 1, vMax = 1;
    for (const Sampling& c : components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    const auto roundUp = [](std::uint64_t v, std::uint64_t m) { return m == 0 ? v : (v + m - 1) / m * m; };
    const auto divUp = [](std::uint64_t v, std::uint64_t d) { return (v + d - 1) / d; };
    std::uint64_t bytes = 0;
    for (const Sampling& c : components) {
        const std::uint64_t across = divUp(width * std::uint64_t(c.h), std::uint64_t(hMax) * DCTSIZE);
        const std::uint64_t down = divUp(height * std::uint64_t(c.v), std::uint64_t(vMax) * DCTSIZE);
        bytes += roundUp(across, std::uint64_t(c.h)) * roundUp(down, std::uint64_t(c.v)) * kBlockBytes;
    }
    return bytes;
}

std::uint64_t CoefficientBudget(std::uint64_t coded)
{
    return std::max<std::uint64_t>(kCoefficientBudget, coded * kCoefficientsPerCodedByte);
}

QString SizeRefusal(std::uint64_t needed, std::uint64_t allowed)
{
    return QStringLiteral(
               "Photo refusée pour sa taille : la lire demanderait %1 Mo de mémoire, plus que les %2 "
               "Mo permis.")
        .arg(Megabytes(needed), Megabytes(allowed));
}

QImage DecodeJpeg(const QByteArray& bytes,
                  const std::function<bool(const QSize& announced, QSize& scaled)>& prepare, QString* refusal,
                  const std::function<bool()>& isAbandoned)
{
    return DecodeJpeg(
        bytes, WalkJpeg(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())),
        prepare, refusal, isAbandoned);
}

QImage DecodeJpeg(const QByteArray& bytes, const JpegWalk& walk,
                  const std::function<bool(const QSize& announced, QSize& scaled)>& prepare, QString* refusal,
                  const std::function<bool()>& isAbandoned)
{
    if (bytes.isEmpty())
        return {};
    const auto d = std::make_unique<Decoding>();
    d->info.err = jpeg_std_error(&d->watch.base);
    d->watch.base.error_exit = Stop;
    d->watch.base.emit_message = Warned;
    d->watch.base.output_message = Silent;
    d->watch.data = reinterpret_cast<const unsigned char*>(bytes.constData());
    d->watch.walk = &walk;
    // Set before the decompressor is made: an error in its making comes back here too.
    if (setjmp(d->watch.stop) != 0)
        return {};
    jpeg_create_decompress(&d->info);
    if (isAbandoned) {
        d->progress.isAbandoned = &isAbandoned;
        d->progress.base.progress_monitor = Progressed;
        d->info.progress = &d->progress.base;
    }
    const std::uint64_t budget = CoefficientBudget(walk.coded);
    // The decoder's own bound, beside the one checked from the header below: past it, it stops with
    // an error rather than take more for the whole picture's coefficients. The room above the budget
    // is for its rows and tables, a few megabytes at most.
    d->info.mem->max_memory_to_use = static_cast<long>(budget + (std::uint64_t(64) << 20));
    jpeg_mem_src(&d->info, d->watch.data, static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d->info, TRUE);
    if (const std::uint64_t held = HeldCoefficientBytes(d->info); held > budget) {
        if (refusal)
            *refusal = SizeRefusal(held, budget);
        return {};
    }
    const QSize announced(static_cast<int>(d->info.image_width), static_cast<int>(d->info.image_height));
    if (prepare && !prepare(announced, d->scaled))
        return {};
    if (!DecodeRows(*d))
        return {};
    QImage picture = std::move(d->picture);
    // As Qt's reader smooths a decoded eighth to the size asked.
    if (d->scaled.isValid() && d->scaled != picture.size())
        picture = picture.scaled(d->scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

} // namespace Photo
