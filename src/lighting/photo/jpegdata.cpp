#include "jpegdata.h"

#include <QImageIOHandler>
#include <QtMath>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <memory>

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
};

// An error, or a warning that the data is not whole: the reading stops there.
[[noreturn]] void Stop(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Watch*>(info->err)->stop, 1);
}

void Warned(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (info->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
        Stop(info);
    default:
        ++info->err->num_warnings;
    }
}

void Silent(j_common_ptr) {}

// Everything a decoding changes, on the heap: after the jump back from an error, the function that
// set the jump may rely on no local value it changed since, only on this block behind a pointer it
// never changed. The decompressor is zero until it is made, and destroying it then is harmless.
struct Decoding {
    jpeg_decompress_struct info{};
    Watch watch{};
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
    const double f = qMin(double(info.image_width) / scaled.width(), double(info.image_height) / scaled.height());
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

// The bytes the decoder holds for the coefficients of the whole picture, as it sizes them: each
// component's blocks rounded up to whole sampling units, 64 coefficients each. None for a picture in
// one interleaved scan, decoded row by row.
std::uint64_t CoefficientBytes(jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(&info))
        return 0;
    const auto roundUp = [](std::uint64_t v, std::uint64_t m) { return m == 0 ? v : (v + m - 1) / m * m; };
    std::uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        bytes += roundUp(comp.width_in_blocks, std::uint64_t(comp.h_samp_factor)) *
                 roundUp(comp.height_in_blocks, std::uint64_t(comp.v_samp_factor)) * sizeof(JBLOCK);
    }
    return bytes;
}

// Megabytes as the keeper reads them (a million bytes), rounded up.
QString Megabytes(std::uint64_t bytes)
{
    return QString::number((bytes + 999'999) / 1'000'000);
}

} // namespace

QImage DecodeJpeg(const QByteArray& bytes,
                  const std::function<bool(const QSize& announced, QSize& scaled)>& prepare, QString* refusal)
{
    if (bytes.isEmpty())
        return {};
    const auto d = std::make_unique<Decoding>();
    d->info.err = jpeg_std_error(&d->watch.base);
    d->watch.base.error_exit = Stop;
    d->watch.base.emit_message = Warned;
    d->watch.base.output_message = Silent;
    // Set before the decompressor is made: an error in its making comes back here too.
    if (setjmp(d->watch.stop) != 0)
        return {};
    jpeg_create_decompress(&d->info);
    // The decoder's own bound, beside the one checked from the header below: past it, it stops with
    // an error rather than take more for the whole picture's coefficients. The room above the budget
    // is for its rows and tables, a few megabytes at most.
    d->info.mem->max_memory_to_use = static_cast<long>(kCoefficientBudget + (std::size_t(64) << 20));
    jpeg_mem_src(&d->info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d->info, TRUE);
    const QSize announced(static_cast<int>(d->info.image_width), static_cast<int>(d->info.image_height));
    if (prepare && !prepare(announced, d->scaled))
        return {};
    if (const std::uint64_t held = CoefficientBytes(d->info); held > kCoefficientBudget) {
        if (refusal)
            *refusal = QStringLiteral("Photo refusée pour sa taille : la lire demanderait %1 Mo de mémoire, "
                                      "plus que les %2 Mo permis.")
                           .arg(Megabytes(held), Megabytes(kCoefficientBudget));
        return {};
    }
    if (!DecodeRows(*d))
        return {};
    QImage picture = std::move(d->picture);
    // As Qt's reader smooths a decoded eighth to the size asked.
    if (d->scaled.isValid() && d->scaled != picture.size())
        picture = picture.scaled(d->scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

} // namespace Photo
