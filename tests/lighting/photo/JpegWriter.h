#pragma once

// JPEGs written by libjpeg itself, in the kinds Qt's writer never makes: chroma at full resolution or
// halved one way only, restart markers, the CMYK of print editors (Adobe's inverted inks, stored
// as they are or as YCCK), arithmetic codes, and scans of our own choosing.

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace PhotoFixtures {

enum class JpegColour { Rgb, Cmyk, Ycck };

struct JpegKind {
    JpegColour colour = JpegColour::Rgb;
    int lumaH = 2, lumaV = 2; // the first component's sampling against the others' (2 × 2: 4:2:0)
    bool progressive = false;
    unsigned restartInterval = 0;           // in blocks of the picture; 0: none
    bool arithmetic = false;                // arithmetic codes instead of Huffman's
    std::vector<jpeg_scan_info> scans = {}; // the scans, in order; none: libjpeg's own
    bool optimised = false;                 // Huffman tables made for the picture's own codes
};

// A progression of our own for the three components of a colour picture: their DC coefficients in
// one scan, then each component's AC coefficients in `bands` scans of one coefficient each (from the
// first), its last scan holding the rest up to the 63rd.
inline std::vector<jpeg_scan_info> SpectralScans(int bands)
{
    std::vector<jpeg_scan_info> scans;
    scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k <= bands; ++k)
            scans.push_back({1, {c, 0, 0, 0}, k, k == bands ? 63 : k, 0, 0});
    return scans;
}

// The inks Adobe's editors store for an RGB pixel, each inverted (255: no ink): the black's absence
// is the brightest channel, and each colour ink's absence that channel against it.
inline void InvertedInks(QRgb pixel, JSAMPLE* out)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    const int k = std::max({r, g, b, 1});
    out[0] = JSAMPLE(r * 255 / k);
    out[1] = JSAMPLE(g * 255 / k);
    out[2] = JSAMPLE(b * 255 / k);
    out[3] = JSAMPLE(k);
}

// A picture of width × height pixels, its rows given by `line`, saved by libjpeg in the given kind, at
// quality 90. Stops the test program when libjpeg refuses (its default error handler ends the process).
template <typename Line> QByteArray LibJpegRows(int width, int height, const Line& line, const JpegKind& kind)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    const bool inks = kind.colour != JpegColour::Rgb;
    c.input_components = inks ? 4 : 3;
    c.in_color_space = inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    if (kind.colour == JpegColour::Ycck)
        jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, 90, TRUE);
    for (int k = 0; k < c.num_components; ++k)
        c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
    c.comp_info[0].h_samp_factor = kind.lumaH;
    c.comp_info[0].v_samp_factor = kind.lumaV;
    if (kind.colour == JpegColour::Ycck) { // the black at the luma's resolution too
        c.comp_info[3].h_samp_factor = kind.lumaH;
        c.comp_info[3].v_samp_factor = kind.lumaV;
    }
    c.restart_interval = kind.restartInterval;
    c.arith_code = kind.arithmetic ? TRUE : FALSE;
    c.optimize_coding = kind.optimised ? TRUE : FALSE;
    if (kind.progressive)
        jpeg_simple_progression(&c);
    if (!kind.scans.empty()) {
        c.scan_info = kind.scans.data();
        c.num_scans = int(kind.scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * std::size_t(c.input_components));
    while (c.next_scanline < c.image_height) {
        const QRgb* pixels = line(int(c.next_scanline));
        for (int x = 0; x < width; ++x) {
            JSAMPLE* p = row.data() + std::size_t(x) * std::size_t(c.input_components);
            if (inks) {
                InvertedInks(pixels[x], p);
            } else {
                p[0] = JSAMPLE(qRed(pixels[x]));
                p[1] = JSAMPLE(qGreen(pixels[x]));
                p[2] = JSAMPLE(qBlue(pixels[x]));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// `img` (any format) saved by libjpeg in the given kind.
inline QByteArray LibJpeg(const QImage& img, const JpegKind& kind)
{
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    return LibJpegRows(
        rgb.width(), rgb.height(),
        [&rgb](int y) { return reinterpret_cast<const QRgb*>(rgb.constScanLine(y)); }, kind);
}

// A picture of one colour saved by libjpeg in the given kind, however large, without holding it.
inline QByteArray UniformLibJpeg(int width, int height, QRgb colour, const JpegKind& kind)
{
    const std::vector<QRgb> row(std::size_t(width), colour);
    return LibJpegRows(
        width, height, [&row](int) { return row.data(); }, kind);
}

} // namespace PhotoFixtures
