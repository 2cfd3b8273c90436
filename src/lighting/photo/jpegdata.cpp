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

// The most bytes of data (zeros left out: those are padding) a writer's quirk leaves between a scan's
// last block and the marker after it: the files seen hold 4 or 16. A smooth photograph holds a block in
// a byte or two, so that those few bytes are more than a block of it, and weighed against its blocks
// they refused it. What damage leaves over is more than a few: a decoder led astray by garbled codes
// ends its blocks units of blocks before the data does (some 300 bytes in the garbled photographs
// tried), and a frame announcing a row of blocks fewer than its data holds leaves that row's data,
// 256 bytes for a smooth grey gradient 1 600 pixels across. 64 is four times the most a writer was
// seen to leave, and a quarter of that row. The decoder tells fewer than there are: the few it read
// ahead for its codes are not told.
constexpr std::uint64_t kMostStrayBytes = 64;

// Whether the bytes the decoder skipped before a marker lay inside a scan's coded data and were data:
// the scan held more than the picture the decoder read from it, which then is not the file's (codes
// garbled, garbage written in, a frame announcing less than its data holds). Between two segments,
// the zeros some cameras leave after the last block's data, or a few stray bytes there (no more than
// kMostStrayBytes, and a small part of the data the scans hold), are a writer's quirk the file's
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
    const JpegWalk& walk = *watch->walk;
    if (!std::binary_search(walk.scanEnds.begin(), walk.scanEnds.end(), at))
        return false;
    const auto skipped = static_cast<std::size_t>(std::max(info->err->msg_parm.i[0], 0));
    const unsigned char* from = watch->data + at - std::min(skipped, at);
    const auto data = static_cast<std::uint64_t>(
        std::count_if(from, watch->data + at, [](unsigned char byte) { return byte != 0; }));
    // A small picture's data: an eighth of it left over is part of a picture.
    return data > kMostStrayBytes || (data > 0 && data * 8 >= walk.coded);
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

// A frame header (the segment after an SOF marker, its length left out): the picture's size and each
// component's sampling, by the component's identifier.
struct Frame {
    std::uint64_t width = 0, height = 0;
    int hMax = 0, vMax = 0;
    int components = 0;
    std::array<Sampling, 256> sampling{};
    std::array<bool, 256> present{};
    bool progressive = false;
    bool arithmetic = false;
    // The 8 × 8 blocks of the component: its share of the picture cut in blocks.
    std::uint64_t Across(int id) const { return (width * sampling[id].h + 8 * hMax - 1) / (8 * hMax); }
    std::uint64_t Down(int id) const { return (height * sampling[id].v + 8 * vMax - 1) / (8 * vMax); }
    std::uint64_t Blocks(int id) const { return Across(id) * Down(id); }
    // The units of a scan of several components: each holds every component's sampling of blocks.
    std::uint64_t Units() const
    {
        return ((width + 8 * hMax - 1) / (8 * hMax)) * ((height + 8 * vMax - 1) / (8 * vMax));
    }
};

// False for a header that announces no picture.
bool ReadFrame(const unsigned char* p, std::size_t length, unsigned char marker, Frame& frame)
{
    if (length < 6)
        return false;
    frame.height = (std::uint32_t(p[1]) << 8) | p[2];
    frame.width = (std::uint32_t(p[3]) << 8) | p[4];
    frame.components = p[5];
    if (frame.components == 0 || length < 6 + 3 * std::size_t(frame.components))
        return false;
    for (int c = 0; c < frame.components; ++c) {
        const int id = p[6 + 3 * c];
        frame.sampling[id] = {p[7 + 3 * c] >> 4, p[7 + 3 * c] & 0x0F};
        frame.present[id] = true;
        frame.hMax = std::max(frame.hMax, frame.sampling[id].h);
        frame.vMax = std::max(frame.vMax, frame.sampling[id].v);
    }
    frame.progressive = (marker & 0x03) == 0x02; // C2, C6, CA, CE
    frame.arithmetic = marker >= 0xC9;
    return frame.hMax > 0 && frame.vMax > 0;
}

// A Huffman table as the decoder reads it: the largest code of each length, and where the values
// of that length start.
struct HuffmanTable {
    bool defined = false;
    std::array<int, 17> largest{};
    std::array<int, 17> first{}; // the value's index less its code
    std::array<unsigned char, 256> values{};
};

// The tables of a DHT segment (its length left out), by class (0: means, 1: the rest) and number.
void ReadHuffmanTables(const unsigned char* p, std::size_t length, std::array<HuffmanTable, 8>& tables)
{
    for (std::size_t i = 0; i + 17 <= length;) {
        const int kind = p[i] >> 4, number = p[i] & 0x0F;
        std::size_t count = 0;
        for (int l = 1; l <= 16; ++l)
            count += p[i + l];
        if (kind > 1 || number > 3 || count > 256 || i + 17 + count > length)
            return;
        HuffmanTable& t = tables[std::size_t(kind * 4 + number)];
        int code = 0, index = 0;
        for (int l = 1; l <= 16; ++l) {
            const int n = p[i + std::size_t(l)];
            t.first[std::size_t(l)] = index - code;
            t.largest[std::size_t(l)] = n > 0 ? code + n - 1 : -1;
            code = (code + n) << 1;
            index += n;
        }
        std::copy(p + i + 17, p + i + 17 + count, t.values.begin());
        t.defined = true;
        i += 17 + count;
    }
}

// The bits of a scan's coded data, as the decoder takes them: a stuffed 0xFF is one byte of data, a
// restart marker comes where a restart interval ends, and any other marker ends the data.
class CodeBits {
public:
    CodeBits(const unsigned char* b, std::size_t from, std::size_t to) : b_(b), at_(from), to_(to) {}
    int Bit()
    {
        if (left_ == 0) {
            if (at_ >= to_ || (b_[at_] == 0xFF && (at_ + 1 >= to_ || b_[at_ + 1] != 0x00))) {
                out_ = true; // the decoder would fill the rest with zeros, warning that data is missing
                return 0;
            }
            byte_ = b_[at_];
            at_ += byte_ == 0xFF ? 2 : 1;
            left_ = 8;
        }
        --left_;
        return (byte_ >> left_) & 1;
    }
    void Skip(int bits)
    {
        for (int k = 0; k < bits; ++k)
            Bit();
    }
    // The value of the code read by `table`; -1 for a code it does not hold.
    int Decode(const HuffmanTable& table)
    {
        int code = 0;
        for (std::size_t l = 1; l <= 16; ++l) {
            code = (code << 1) | Bit();
            if (code <= table.largest[l])
                return table.values[std::size_t(table.first[l] + code) & 0xFF];
        }
        return -1;
    }
    // The end of a restart interval: the rest of the byte is padding, its marker follows.
    void Restart()
    {
        left_ = 0;
        while (at_ < to_ && b_[at_] == 0xFF && at_ + 1 < to_ && b_[at_ + 1] == 0xFF)
            ++at_;
        if (at_ + 1 < to_ && b_[at_] == 0xFF && b_[at_ + 1] >= 0xD0 && b_[at_ + 1] <= 0xD7)
            at_ += 2;
        else
            out_ = true;
    }
    bool Out() const { return out_; }
    std::size_t At() const { return at_; }

private:
    const unsigned char* b_;
    std::size_t at_, to_;
    unsigned byte_ = 0;
    int left_ = 0;
    bool out_ = false;
};

// A scan read code by code: a progressive picture's first scan of the means (only the mean of each
// block), or a sequential scan (every coefficient of each block). `components` are the frame's
// identifiers of the scan's components, each with its tables. True when every block of the scan had
// its codes in the data; `end` is where the codes end.
struct ScanComponent {
    int id = 0;
    const HuffmanTable* dc = nullptr;
    const HuffmanTable* ac = nullptr; // none: the means alone
};

bool ReadBlock(CodeBits& bits, const ScanComponent& c)
{
    const int size = bits.Decode(*c.dc);
    if (size < 0 || size > 16)
        return false;
    bits.Skip(size);
    if (c.ac != nullptr) {
        for (int k = 1; k < 64; ++k) {
            const int rs = bits.Decode(*c.ac);
            if (rs < 0)
                return false;
            if ((rs & 15) != 0) {
                k += rs >> 4;
                bits.Skip(rs & 15);
            } else if ((rs >> 4) == 15) {
                k += 15;
            } else {
                break; // the end of the block
            }
        }
    }
    return !bits.Out();
}

bool ReadScanCodes(const unsigned char* b, std::size_t from, std::size_t to, const Frame& frame,
                   const std::vector<ScanComponent>& components, std::uint64_t restartInterval,
                   std::size_t& end)
{
    CodeBits bits(b, from, to);
    const bool single = components.size() == 1;
    const std::uint64_t units = single ? frame.Blocks(components[0].id) : frame.Units();
    bool whole = true;
    for (std::uint64_t u = 0; u < units && whole; ++u) {
        if (restartInterval > 0 && u > 0 && u % restartInterval == 0)
            bits.Restart();
        for (const ScanComponent& c : components) {
            const int blocks = single ? 1 : frame.sampling[c.id].h * frame.sampling[c.id].v;
            for (int k = 0; k < blocks && whole; ++k)
                whole = ReadBlock(bits, c);
        }
    }
    end = bits.At();
    return whole;
}

// The zero bytes before `at`, back to `from`, that are not a stuffed 0xFF's.
std::size_t ZerosBefore(const unsigned char* b, std::size_t from, std::size_t at)
{
    std::size_t i = at;
    while (i > from && b[i - 1] == 0x00)
        --i;
    if (i < at && i > from && b[i - 1] == 0xFF)
        ++i;
    return at - i;
}

// Megabytes as the keeper reads them (a million bytes), rounded up.
QString Megabytes(std::uint64_t bytes)
{
    return QString::number((bytes + 999'999) / 1'000'000);
}

} // namespace

JpegWalk WalkJpeg(const unsigned char* b, std::size_t n)
{
    // A scan whose data ends in more zeros than this, half its data or more, is read code by code, to
    // tell its codes from the padding after them.
    constexpr std::size_t kFewZeros = 16;
    JpegWalk walk;
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return walk;
    Frame frame; // the first
    bool framed = false;
    std::array<HuffmanTable, 8> tables{};
    std::uint64_t restartInterval = 0;
    std::uint64_t codedBlocks = 0; // blocks whose codes the scans read code by code hold
    // The coefficients each component's scans give in full, by the component's identifier.
    std::array<std::uint64_t, 256> given{};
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
            // A progression that stops before every coefficient of every component is given in full
            // (its later scans cut off, the rest padded) holds part of its picture: its codes prove
            // nothing of its size.
            bool given64 = true;
            for (int id = 0; id < 256; ++id)
                given64 = given64 &&
                          (!frame.present[std::size_t(id)] || given[std::size_t(id)] == ~std::uint64_t(0));
            walk.whole = walk.blocks > 0;
            walk.everyBlockCoded =
                !walk.arithmetic && walk.blocks > 0 && codedBlocks >= walk.blocks && given64;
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
        const bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && !framed) {
            framed = ReadFrame(b + i + 2, length - 2, marker, frame);
            if (framed)
                for (int id = 0; id < 256; ++id)
                    walk.blocks += frame.present[std::size_t(id)] ? frame.Blocks(id) : 0;
            walk.arithmetic = marker >= 0xC9;
        }
        if (marker == 0xC4)
            ReadHuffmanTables(b + i + 2, length - 2, tables);
        if (marker == 0xDD && length >= 4)
            restartInterval = (std::uint64_t(b[i + 2]) << 8) | b[i + 3];
        std::vector<ScanComponent> components;
        bool readable = framed && !frame.arithmetic;
        int firstCoefficient = 0, approximation = 0;
        if (marker == 0xDA) {
            ++walk.scans;
            const std::size_t count = length >= 3 ? b[i + 2] : 0;
            for (std::size_t c = 0; c < count && 3 + 2 * c < length; ++c) {
                const int id = b[i + 3 + 2 * c];
                if (framed && frame.present[std::size_t(id)])
                    walk.scanned += frame.Blocks(id);
                else
                    readable = false;
                const int t = 4 + 2 * c < length ? b[i + 4 + 2 * c] : 0;
                components.push_back(
                    {id, &tables[std::size_t((t >> 4) & 3)], &tables[std::size_t(4 + (t & 3))]});
            }
            if (3 + 2 * count + 2 < length) {
                firstCoefficient = b[i + 3 + 2 * count];
                const int lastCoefficient = std::min<int>(b[i + 4 + 2 * count], 63);
                approximation = b[i + 5 + 2 * count] >> 4;
                if ((b[i + 5 + 2 * count] & 0x0F) == 0) // the coefficients' last bits
                    for (const ScanComponent& c : components)
                        for (int k = firstCoefficient; k <= lastCoefficient; ++k)
                            given[std::size_t(c.id)] |= std::uint64_t(1) << k;
            } else {
                readable = false;
            }
        }
        i += length;
        if (marker != 0xDA)
            continue;
        const std::size_t from = i;
        std::uint64_t coded = 0;
        for (;;) {
            const void* ff = i < n ? std::memchr(b + i, 0xFF, n - i) : nullptr;
            if (ff == nullptr)
                return walk;
            const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - b);
            coded += at - i;
            std::size_t j = at + 1;
            while (j < n && b[j] == 0xFF)
                ++j;
            if (j >= n)
                return walk;
            if (b[j] == 0x00) {
                coded += 1; // a 0xFF of data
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
        const std::size_t zeros = ZerosBefore(b, from, i);
        if (zeros > MostZeroRun(walk.blocks))
            return walk; // padding, not a photograph
        // The means of a progressive picture, or a sequential scan: every block has codes there.
        const bool means = frame.progressive && firstCoefficient == 0 && approximation == 0;
        const bool sequential = !frame.progressive && firstCoefficient == 0;
        for (ScanComponent& c : components) {
            if (means)
                c.ac = nullptr;
            readable = readable && c.dc->defined && (c.ac == nullptr || c.ac->defined);
        }
        // Every progressive picture's means, and the scans of a picture whose components come in
        // scans of their own, since the decoder holds their coefficients; a picture in one scan only
        // when its data is mostly zeros at its end (a flat picture's codes, or padding).
        const bool own = components.size() < std::size_t(frame.components);
        const bool mostlyZeros = zeros >= kFewZeros && 2 * zeros >= coded;
        if (readable && (means || (sequential && (own || mostlyZeros)))) {
            std::size_t end = from;
            if (ReadScanCodes(b, from, i, frame, components, restartInterval, end))
                for (const ScanComponent& c : components)
                    codedBlocks += frame.Blocks(c.id);
            walk.coded += std::min<std::uint64_t>(coded, end - from);
        } else {
            walk.coded += coded - std::min<std::uint64_t>(coded, zeros);
        }
    }
}

std::uint64_t MostZeroRun(std::uint64_t blocks)
{
    return blocks / 4 + (std::uint64_t(1) << 20);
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

std::uint64_t CoefficientBudget(const JpegWalk& walk, std::uint64_t held)
{
    if (walk.everyBlockCoded)
        return std::max<std::uint64_t>(kCoefficientBudget, held);
    // Huffman codes whose first scans miss blocks: data that is not the picture's.
    return walk.arithmetic ? CoefficientBudget(walk.coded) : kCoefficientBudget;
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
    jpeg_mem_src(&d->info, d->watch.data, static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d->info, TRUE);
    const std::uint64_t held = HeldCoefficientBytes(d->info);
    const std::uint64_t budget = CoefficientBudget(walk, held);
    if (held > budget) {
        if (refusal)
            *refusal = SizeRefusal(held, budget);
        return {};
    }
    // The decoder's own bound, beside the one checked from the header: past it, it stops with an
    // error rather than take more for the whole picture's coefficients. The room above the budget is
    // for its rows and tables, a few megabytes at most.
    d->info.mem->max_memory_to_use = static_cast<long>(budget + (std::uint64_t(64) << 20));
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
