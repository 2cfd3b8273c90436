#include "picturefile.h"

#include "jpegdata.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace Photo {

namespace {

using Bytes = const unsigned char*;

std::uint32_t Big32(Bytes p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint32_t Little32(Bytes p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint16_t Little16(Bytes p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The 8 × 8 blocks each component of a frame header (the segment after an SOF marker, its length left
// out) holds, by the component's identifier: its share of the picture cut in blocks. False for a
// header that announces none.
bool ComponentBlocks(Bytes p, std::size_t length, std::array<std::uint64_t, 256>& blocks)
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

// What walking a JPEG's segments tells before anything of it is decoded.
struct JpegWalk {
    bool whole = false;        // from its start-of-image marker to its end-of-image marker
    bool arithmetic = false;   // its frame coded with arithmetic codes rather than Huffman's
    std::uint64_t blocks = 0;  // 8 × 8 blocks, as its first frame header announces them
    std::uint64_t coded = 0;   // bytes of entropy-coded data, stuffing and restart markers left out
    std::uint64_t scans = 0;   // start-of-scan segments
    std::uint64_t scanned = 0; // blocks the scans read together, each scan its components' blocks
};

// Segments from the start-of-image marker to the end-of-image marker; the entropy-coded data after
// each start-of-scan runs to the next marker that is neither a stuffed 0xFF nor a restart marker.
// Bytes after the end marker (a camera's trailer) do not matter, nor stray bytes between two
// segments, which the decoder skips as some cameras leave them.
JpegWalk WalkJpeg(Bytes b, std::size_t n)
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
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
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
            const auto at = static_cast<std::size_t>(static_cast<Bytes>(ff) - b);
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
            i = at;
            break; // a marker: the scan is over
        }
    }
}

// A JPEG whose segments are whole and whose coded data can hold every block its frame announces.
// With Huffman codes every block costs at least one bit: its DC difference is a code of one bit or
// more (in a progressive file, in the DC scan). The flattest pictures come near: Qt saves a uniform
// grey 6000 × 4000 photograph in 2.0 bits a block (optimised tables or progressive) to 5.3
// (standard tables), and a photograph's detail takes several times more. Without the bound, a few
// hundred bytes announcing 15 000 × 16 000 pixels are decoded as a grey photograph. Arithmetic codes
// have no such floor: a block like the one before it costs a small fraction of a bit, and a uniform
// 640 × 480 picture holds in a couple of hundred bytes. Such a picture's size is bounded by the
// decoder's budget and the camera's size instead.
bool WholeJpeg(const JpegWalk& walk)
{
    return walk.whole && (walk.arithmetic || walk.coded >= (walk.blocks + 7) / 8);
}

std::uint32_t Crc32(Bytes p, std::size_t n)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t k = 0; k < 256; ++k) {
            std::uint32_t c = k;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[k] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t k = 0; k < n; ++k)
        c = table[(c ^ p[k]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The signature, then chunks (length, type, data, check sum) up to "IEND".
bool WholePng(Bytes b, std::size_t n)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n < 8 || std::memcmp(b, signature, 8) != 0)
        return false;
    std::size_t i = 8;
    for (;;) {
        if (n - i < 12)
            return false;
        const std::size_t length = Big32(b + i);
        if (length > 0x7FFFFFFFu || n - i - 12 < length)
            return false;
        if (Crc32(b + i + 4, length + 4) != Big32(b + i + 8 + length))
            return false;
        const bool end = std::memcmp(b + i + 4, "IEND", 4) == 0;
        i += 12 + length;
        if (end)
            return true;
    }
}

// The file header gives where the pixels start; the information header their size, or for a
// compressed bitmap the size of the compressed pixels.
bool WholeBmp(Bytes b, std::size_t n)
{
    if (n < 26 || b[0] != 'B' || b[1] != 'M')
        return false;
    const std::uint64_t offset = Little32(b + 10);
    const std::uint32_t header = Little32(b + 14);
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = 0, imageSize = 0;
    if (header == 12) {
        width = Little16(b + 18);
        height = Little16(b + 20);
        bits = Little16(b + 24);
    } else if (header >= 40 && n >= 38) {
        width = static_cast<std::int32_t>(Little32(b + 18));
        height = static_cast<std::int32_t>(Little32(b + 22));
        bits = Little16(b + 28);
        compression = Little32(b + 30);
        imageSize = Little32(b + 34);
    } else {
        return false;
    }
    if (width <= 0 || height == 0 || bits == 0 || bits > 32 || offset < 14 + std::uint64_t(header))
        return false;
    if (height < 0)
        height = -height;
    std::uint64_t pixels = 0;
    if (compression == 0 || compression == 3 || compression == 6) {
        const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
        pixels = stride * std::uint64_t(height);
    } else {
        pixels = imageSize;
        if (pixels == 0)
            return false;
    }
    return offset + pixels <= n;
}

QByteArray KindOf(Bytes b, std::size_t n)
{
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8)
        return QByteArrayLiteral("jpeg");
    if (n >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return QByteArrayLiteral("png");
    if (n >= 2 && b[0] == 'B' && b[1] == 'M')
        return QByteArrayLiteral("bmp");
    return {};
}

// The kind of the picture in `bytes` when they hold one whole picture of that kind, and for a JPEG
// what walking its segments told.
QByteArray FormatOf(const QByteArray& bytes, const QString& fileName, JpegWalk& walk)
{
    const auto* b = reinterpret_cast<Bytes>(bytes.constData());
    const auto n = static_cast<std::size_t>(bytes.size());
    const QByteArray kind = KindOf(b, n);
    if (kind.isEmpty())
        return {};
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QByteArray named = suffix == u"jpg" || suffix == u"jpeg" ? QByteArrayLiteral("jpeg")
                             : suffix == u"png"                    ? QByteArrayLiteral("png")
                             : suffix == u"bmp"                    ? QByteArrayLiteral("bmp")
                                                                   : QByteArray();
    if (!named.isEmpty() && named != kind)
        return {};
    if (kind == "jpeg")
        walk = WalkJpeg(b, n);
    const bool whole = kind == "jpeg" ? WholeJpeg(walk) : kind == "png" ? WholePng(b, n) : WholeBmp(b, n);
    return whole ? kind : QByteArray();
}

} // namespace

QByteArray WholePictureFormat(const QByteArray& bytes, const QString& fileName)
{
    JpegWalk walk;
    return FormatOf(bytes, fileName, walk);
}

bool CameraSized(const QSize& announced)
{
    return announced.isValid() && !announced.isEmpty() &&
           static_cast<long long>(announced.width()) * announced.height() <= kLargestPhotoPixels;
}

QImage DecodeWholePicture(const QByteArray& bytes, const QString& fileName, const PrepareDecoding& prepare,
                          QString* refusal)
{
    JpegWalk walk;
    const QByteArray format = FormatOf(bytes, fileName, walk);
    if (format.isEmpty())
        return {};
    if (walk.scans > kMostScans || walk.scanned > kMostPasses * walk.blocks) {
        if (refusal)
            *refusal =
                walk.scans > kMostScans
                    ? QStringLiteral("Photo refusée pour sa structure : elle est écrite en %1 passes, plus "
                                     "que les %2 qu'un appareil ou un logiciel de photo écrit au plus.")
                          .arg(walk.scans)
                          .arg(kMostScans)
                    : QStringLiteral("Photo refusée pour sa structure : ses %1 passes relisent l'image "
                                     "plus de %2 fois, plus qu'un appareil ou un logiciel de photo.")
                          .arg(walk.scans)
                          .arg(kMostPasses);
        return {};
    }
    const auto allowed = [&prepare](const QSize& announced, QSize& scaled) {
        return CameraSized(announced) && (!prepare || prepare(announced, scaled));
    };
    if (format == "jpeg")
        return DecodeJpeg(bytes, allowed, refusal);
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // The header alone is read here.
    QSize scaled;
    if (!allowed(reader.size(), scaled))
        return {};
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    return reader.read();
}

QImage ReadWholePicture(const QString& path, const PrepareDecoding& prepare, QString* refusal)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DecodeWholePicture(file.readAll(), path, prepare, refusal);
}

QString RefusalMessage(const QString& refusal)
{
    const QString invalid = QStringLiteral("Fichier image invalide");
    return refusal.isEmpty() ? invalid : invalid + QChar(10) + refusal;
}

} // namespace Photo
