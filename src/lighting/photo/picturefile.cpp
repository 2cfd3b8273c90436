#include "picturefile.h"

#include "jpegdata.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace Photo {

namespace {

using Bytes = const unsigned char*;

// The memory the whole picture of a bitmap or a PNG may take, which Qt's reader decodes at its own size
// whatever size is asked: the budget of a JPEG's coefficients.
constexpr std::uint64_t kPictureBudget = kCoefficientBudget;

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

// A JPEG whose segments are whole and whose coded data can hold every block its frame announces.
// With Huffman codes every block costs at least one bit: its DC difference is a code of one bit or
// more (in a progressive file, in the DC scan). The flattest pictures come near: a flat picture saved
// progressive spends about a bit a block, Qt's writer a uniform grey 6000 × 4000 photograph in 2.0
// bits a block (optimised tables or progressive) to 5.3 (standard tables), and a photograph's detail
// takes several times more. The zeros of padding after a scan's data are no data. Without the bound,
// a few hundred bytes announcing 15 000 × 16 000 pixels are decoded as a grey photograph. Arithmetic
// codes have no such floor: a block like the one before it costs a small fraction of a bit, and a
// uniform 640 × 480 picture holds in a couple of hundred bytes. Such a picture's size is bounded by
// the decoder's budget and the camera's size instead.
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

// Whether a file of this name may hold a picture of this kind: a name ending in .jpg, .jpeg, .png or
// .bmp must hold that kind.
bool NamedAs(const QByteArray& kind, const QString& fileName)
{
    const QString suffix = PathText::Suffix(fileName).toLower();
    const QByteArray named = suffix == u"jpg" || suffix == u"jpeg" ? QByteArrayLiteral("jpeg")
                             : suffix == u"png"                    ? QByteArrayLiteral("png")
                             : suffix == u"bmp"                    ? QByteArrayLiteral("bmp")
                                                                   : QByteArray();
    return named.isEmpty() || named == kind;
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
    if (!NamedAs(kind, fileName))
        return {};
    if (kind == "jpeg")
        walk = WalkJpeg(b, n);
    const bool whole = kind == "jpeg" ? WholeJpeg(walk) : kind == "png" ? WholePng(b, n) : WholeBmp(b, n);
    return whole ? kind : QByteArray();
}

// What the start of a picture file announces, read before the rest of it: its kind, its size, and for
// a JPEG its components and whether its picture is held whole before any row comes out.
struct Announced {
    QByteArray kind;
    QSize size;
    std::vector<Sampling> components;
    bool progressive = false;
    bool arithmetic = false;
    int pictureBytesPerPixel = 4; // of the picture Qt's reader makes of a bitmap or a PNG
    std::uint64_t blocks = 0;     // of a JPEG
};

// A JPEG's segments read one by one from the file up to its frame header, each skipped by its length:
// a camera's EXIF and previews come first, a few hundred kilobytes at most. False when no frame header
// comes as a photograph has it.
bool JpegFrameInFile(QIODevice& file, Announced& announced)
{
    // Stray bytes between segments, which the decoder skips: a writer leaves a few.
    constexpr int kMostStrayBytes = 4096;
    qint64 at = 2;
    for (;;) {
        if (!file.seek(at))
            return false;
        QByteArray head = file.read(kMostStrayBytes);
        const auto* b = reinterpret_cast<Bytes>(head.constData());
        const auto n = static_cast<std::size_t>(head.size());
        std::size_t i = 0;
        while (i < n && b[i] != 0xFF)
            ++i;
        while (i < n && b[i] == 0xFF)
            ++i;
        if (i + 3 > n)
            return false;
        const unsigned char marker = b[i];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += qint64(i + 1); // a marker without a segment
            continue;
        }
        const std::size_t length = (std::size_t(b[i + 1]) << 8) | b[i + 2];
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA || length < 2)
            return false;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame) {
            at += qint64(i + 1 + length);
            continue;
        }
        if (!file.seek(at + qint64(i) + 3))
            return false;
        const QByteArray segment = file.read(qint64(length) - 2);
        const auto* p = reinterpret_cast<Bytes>(segment.constData());
        if (segment.size() < 6 || segment.size() < 6 + 3 * qsizetype(p[5]))
            return false;
        announced.size = QSize((p[3] << 8) | p[4], (p[1] << 8) | p[2]);
        for (int c = 0; c < p[5]; ++c)
            announced.components.push_back({p[7 + 3 * c] >> 4, p[7 + 3 * c] & 0x0F});
        announced.progressive = (marker & 0x03) == 0x02; // C2, C6, CA, CE
        announced.arithmetic = marker >= 0xC9;
        return true;
    }
}

// The kind and size a picture file announces in its first bytes, the file's name saying the same kind.
bool AnnouncedInFile(QIODevice& file, const QString& fileName, Announced& announced)
{
    const QByteArray head = file.read(32);
    const auto* b = reinterpret_cast<Bytes>(head.constData());
    const auto n = static_cast<std::size_t>(head.size());
    announced.kind = KindOf(b, n);
    if (announced.kind.isEmpty() || !NamedAs(announced.kind, fileName))
        return false;
    if (announced.kind == "jpeg")
        return JpegFrameInFile(file, announced);
    if (announced.kind == "png") {
        if (n < 24 || std::memcmp(b + 12, "IHDR", 4) != 0)
            return false;
        announced.size = QSize(int(std::min<std::uint32_t>(Big32(b + 16), INT_MAX)),
                               int(std::min<std::uint32_t>(Big32(b + 20), INT_MAX)));
        const int depth = b[24], colour = b[25];
        // Greyscale or a palette in one byte a pixel (two for 16-bit grey), colour in four (eight).
        announced.pictureBytesPerPixel =
            colour == 0 || colour == 3 ? (depth > 8 ? 2 : 1) : (depth > 8 ? 8 : 4);
        return true;
    }
    if (n < 26)
        return false;
    const std::uint32_t header = Little32(b + 14);
    // A palette in one byte a pixel, colour in four.
    if (header == 12) {
        announced.size = QSize(Little16(b + 18), Little16(b + 20));
        announced.pictureBytesPerPixel = Little16(b + 24) <= 8 ? 1 : 4;
    } else if (n >= 30) {
        const auto height = static_cast<std::int32_t>(Little32(b + 22));
        announced.size =
            QSize(static_cast<std::int32_t>(Little32(b + 18)), height == INT_MIN ? 0 : std::abs(height));
        announced.pictureBytesPerPixel = Little16(b + 28) <= 8 ? 1 : 4;
    } else {
        return false;
    }
    return true;
}

// Past this, a file is more than any picture holds: more than twice the bytes of its pixels at full
// colour with a fourth channel, with a camera's metadata, previews and trailers beside them.
std::uint64_t MostFileBytes(const QSize& size)
{
    return 2 * std::uint64_t(size.width()) * std::uint64_t(size.height()) * 4 + (std::uint64_t(64) << 20);
}

// Whether the file may be read whole and decoded, from what its start announces: of a kind its name
// allows, of a camera's size, no larger than such a picture holds, and within the memory the decoder
// may take for it. `refusal` says why, when it is its size.
bool AnnouncesAPhoto(QIODevice& file, const QString& fileName, QString* refusal, Announced& announced)
{
    if (!AnnouncedInFile(file, fileName, announced) || !CameraSized(announced.size))
        return false;
    const auto fileBytes = static_cast<std::uint64_t>(file.size());
    if (fileBytes > MostFileBytes(announced.size))
        return false;
    const auto width = std::uint64_t(announced.size.width()), height = std::uint64_t(announced.size.height());
    std::uint64_t needed = 0, allowed = 0;
    if (announced.kind != "jpeg") {
        // Qt's reader decodes the whole picture, whatever size is asked.
        needed = width * height * std::uint64_t(announced.pictureBytesPerPixel);
        allowed = kPictureBudget;
    } else {
        const std::uint64_t coefficients = CoefficientBytes(width, height, announced.components);
        announced.blocks = coefficients / kBlockBytes;
        // Less than a bit of Huffman codes for each block: no picture of that size (see WholeJpeg).
        if (!announced.arithmetic && fileBytes < coefficients / kBlockBytes / 8)
            return false;
        // The scans' data is not yet known: the whole file could be theirs.
        if (announced.progressive) {
            needed = coefficients;
            allowed = CoefficientBudget(fileBytes);
        }
    }
    if (needed <= allowed)
        return true;
    if (refusal)
        *refusal = SizeRefusal(needed, allowed);
    return false;
}

// Reads the whole file into `bytes`, a piece at a time: a JPEG holding more zeros in a row than its
// blocks' codes may (padding, see MostZeroRun) is refused there, before gigabytes of them are read.
bool ReadWithoutPadding(QIODevice& file, const Announced& announced, QByteArray& bytes)
{
    constexpr qint64 kPiece = qint64(1) << 20;
    const qint64 size = file.size();
    bytes.resize(size);
    const std::uint64_t most =
        announced.kind == "jpeg" ? MostZeroRun(announced.blocks) : std::numeric_limits<std::uint64_t>::max();
    std::uint64_t zeros = 0; // the run of zeros the bytes read so far end with
    for (qint64 done = 0; done < size;) {
        const qint64 got = file.read(bytes.data() + done, std::min(kPiece, size - done));
        if (got <= 0)
            return false;
        const auto* p = reinterpret_cast<Bytes>(bytes.constData() + done);
        const auto n = static_cast<std::size_t>(got);
        const std::size_t leading =
            static_cast<std::size_t>(std::find_if(p, p + n, [](unsigned char b) { return b != 0; }) - p);
        zeros += leading;
        if (zeros > most)
            return false;
        if (leading < n) {
            std::size_t last = n;
            while (last > 0 && p[last - 1] == 0)
                --last;
            zeros = n - last; // a run inside one piece is shorter than the bound
        }
        done += got;
    }
    return true;
}

// Qt's reader holds a picture to its own limit for one image (128 MiB), less than the program's budget:
// a bitmap of 34 megapixels and more was refused. The limit is Qt's, for every reading of the program:
// raised for this one only, one reading at a time.
QImage ReadWithinBudget(QImageReader& reader)
{
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    const int limit = QImageReader::allocationLimit();
    const auto ours = static_cast<int>((kPictureBudget + (std::uint64_t(1) << 20) - 1) >> 20);
    if (limit == 0 || limit >= ours)
        return reader.read();
    QImageReader::setAllocationLimit(ours);
    const auto restore = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
    return reader.read();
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
                          QString* refusal, const std::function<bool()>& isAbandoned)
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
        return DecodeJpeg(bytes, walk, allowed, refusal, isAbandoned);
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
    return ReadWithinBudget(reader);
}

QImage ReadWholePicture(const QString& path, const PrepareDecoding& prepare, QString* refusal,
                        const std::function<bool()>& isAbandoned, QByteArray* read)
{
    QImage picture;
    const auto decode = [&](const QByteArray& bytes) {
        picture = DecodeWholePicture(bytes, path, prepare, refusal, isAbandoned);
        if (read && !picture.isNull())
            *read = bytes;
    };
    const FileOutcome outcome = Files::ReadThrough(
        path,
        [&](QIODevice& file) {
            Announced announced;
            QByteArray bytes;
            if (AnnouncesAPhoto(file, path, refusal, announced) && file.seek(0) &&
                ReadWithoutPadding(file, announced, bytes))
                decode(bytes);
        },
        kPhotoReadMs, kMostPhotoFileBytes);
    if (!outcome.Done() && refusal)
        *refusal = UnreadPhotoText(path, outcome);
    return picture;
}

QString UnreadPhotoText(const QString& path, const FileOutcome& outcome)
{
    const QString named = QStringLiteral("La photo ") + PathText::Native(path);
    switch (outcome.result) {
    case FileResult::Done: return {};
    case FileResult::Missing: return named + QStringLiteral(" n'existe plus.");
    case FileResult::Refused:
        return named + QStringLiteral(" ne peut pas être lue : sa lecture est refusée.");
    case FileResult::Away:
        return named + QStringLiteral(" ne peut pas être lue : le disque ou le partage réseau où elle se "
                                      "trouve n'a pas répondu en %1 secondes. Vérifiez qu'il est accessible, "
                                      "puis ouvrez la photo à nouveau.")
                           .arg(kPhotoReadMs / 1000);
    case FileResult::Gone:
        return named + QStringLiteral(" ne peut pas être lue : le disque ou le partage réseau où elle se "
                                      "trouve n'est plus accessible.");
    case FileResult::HelperDied:
        return named + QStringLiteral(" ne peut pas être lue : le programme auxiliaire qui la lisait s'est "
                                      "arrêté avant la fin. Ouvrez la photo à nouveau.");
    case FileResult::Failed: break;
    }
    if (outcome.error == EISDIR)
        return named + QStringLiteral(" n'est pas un fichier.");
    // A pipe, a device or a socket named as a photo: nothing waits for a writer, nothing reads an
    // endless device.
    if (outcome.NotRegular())
        return named + QStringLiteral(" n'est pas un fichier ordinaire (") + NotRegularKindText(outcome.error) +
               QStringLiteral(") : elle ne peut pas être lue.");
    if (outcome.error == EFBIG)
        return QStringLiteral("Photo refusée pour sa taille : le fichier %1 occupe plus que les %2 Mo "
                              "qu'une photo d'appareil, de téléphone ou de logiciel de photo occupe.")
            .arg(PathText::Native(path))
            .arg(kMostPhotoFileBytes >> 20);
    return named + QStringLiteral(" ne peut pas être lue : le disque a signalé une erreur (%1).")
        .arg(QString::fromLocal8Bit(std::strerror(outcome.error)));
}

QString RefusalMessage(const QString& refusal)
{
    const QString invalid = QStringLiteral("Fichier image invalide");
    // A photograph too large for the memory it may take, or one that could not be read, is no invalid
    // file.
    if (refusal.startsWith(SizeRefusal(0, 0).section(QLatin1Char(':'), 0, 0)) ||
        refusal.startsWith(QStringLiteral("La photo ")))
        return refusal;
    return refusal.isEmpty() ? invalid : invalid + QChar(10) + refusal;
}

} // namespace Photo
