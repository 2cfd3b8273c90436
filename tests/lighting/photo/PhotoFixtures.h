#pragma once

// Small photographs of our own for the photo tools: a uniform or drawn picture saved as JPEG or
// BMP, and exposure data written into it with Exiv2, as a camera would.

#include "support/TestEnv.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QString>
#include <QTest>
#include <algorithm>
#include <array>
#include <exiv2/exiv2.hpp>
#include <functional>

namespace PhotoFixtures {

inline QString SavePicture(const QString& path, const QImage& img, const char* format = nullptr,
                           int quality = 100)
{
    if (!img.save(path, format, quality))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

inline QImage Uniform(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Writes exposure data into a saved picture.
inline void WriteExif(const QString& path, const std::function<void(Exiv2::ExifData&)>& fill)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData data;
    fill(data);
    image->setExifData(data);
    image->writeMetadata();
}

// The usual settings of a good photograph: automatic exposure, normal program, manual white
// balance, no compensation.
inline void Neutral(Exiv2::ExifData& d)
{
    d["Exif.Photo.ExposureProgram"] = uint16_t(2);
    d["Exif.Photo.ExposureMode"] = uint16_t(0);
    d["Exif.Photo.WhiteBalance"] = uint16_t(1);
    d["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(0, 1);
    d["Exif.Photo.ColorSpace"] = uint16_t(1);
}

// A picture saved in memory in the given format ("JPG", "PNG", "BMP").
inline QByteArray Encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, format, 100))
        qFatal("cannot encode %s", format);
    return bytes;
}

// A picture saved by Qt's JPEG writer, in one scan or progressive.
inline QByteArray Jpeg(const QImage& img, bool progressive, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(img))
        qFatal("cannot encode a JPEG");
    return bytes;
}

// A photograph with detail: a gradient with noise around `base` (each channel within ±24 of it,
// averaging to it), the same at every run.
inline QImage Textured(int w, int h, QColor base)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator noise(20261214);
    const auto around = [&](int centre, int x) {
        return std::clamp(centre + (x % 33) - 16 + int(noise.bounded(17u)) - 8, 0, 255);
    };
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(around(base.red(), x), around(base.green(), x + y), around(base.blue(), y));
    }
    return img;
}

// The JPEG with its frame header (the segment of an SOF marker: length, precision, height, width)
// announcing another size.
inline QByteArray Announcing(QByteArray jpeg, int width, int height)
{
    for (qsizetype i = 2; i + 9 < jpeg.size() && quint8(jpeg[i]) == 0xFF;) {
        const int marker = quint8(jpeg[i + 1]);
        // Any frame header, Huffman or arithmetic, sequential or progressive.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
        i += 2 + (quint8(jpeg[i + 2]) << 8 | quint8(jpeg[i + 3]));
    }
    qFatal("no frame header in the JPEG");
}

// The JPEG with a stray byte between its first segment after the start marker and the next, as some
// cameras leave one: the decoder skips it with a warning, the picture whole.
inline QByteArray StrayByte(QByteArray jpeg)
{
    const qsizetype next = 4 + (quint8(jpeg[4]) << 8 | quint8(jpeg[5]));
    if (quint8(jpeg[2]) != 0xFF || next >= jpeg.size() || quint8(jpeg[next]) != 0xFF)
        qFatal("no segment after the start marker of the JPEG");
    return jpeg.insert(next, '\x2A');
}

// The JPEG with `count` stray bytes after its last scan's data, before its end marker, as some writers
// leave a few: the decoder skips them with a warning. Letters, no zeros (those are padding).
inline QByteArray StrayBytesBeforeItsEnd(const QByteArray& jpeg, qsizetype count = 16)
{
    if (!jpeg.endsWith("\xFF\xD9"))
        qFatal("the JPEG does not end with its end marker");
    const QByteArray text("stray bytes here");
    return jpeg.left(jpeg.size() - 2) + text.repeated(count / text.size() + 1).left(count) + "\xFF\xD9";
}

// The JPEG with `count` bytes more in its last scan, before its end marker: zeros, the padding the
// decoder skips, or bytes of `filler`, which are no zeros.
inline QByteArray MoreData(const QByteArray& jpeg, qsizetype count, char filler = '\0')
{
    if (!jpeg.endsWith("\xFF\xD9"))
        qFatal("the JPEG does not end with its end marker");
    return jpeg.left(jpeg.size() - 2) + QByteArray(count, filler) + "\xFF\xD9";
}

// The JPEG (a progressive one whose first scan holds the means of its blocks) announcing width × height
// pixels, its first scan coding the mean of each of their blocks, and no more than that: its tables for
// the means hold one code, a zero bit for no difference from the block before, and the scan holds the
// zero bits of `components` full-size components' blocks. Its later scans are the small picture's.
inline QByteArray MeansCoded(const QByteArray& jpeg, int width, int height, int components)
{
    QByteArray announcing = Announcing(jpeg, width, height);
    const qsizetype scan = announcing.indexOf("\xFF\xDA");
    if (scan < 0)
        qFatal("the JPEG has no scan");
    const qsizetype data = scan + 2 + (quint8(announcing[scan + 2]) << 8 | quint8(announcing[scan + 3]));
    qsizetype end = data;
    while (end + 1 < announcing.size() &&
           !(quint8(announcing[end]) == 0xFF && quint8(announcing[end + 1]) != 0x00))
        ++end;
    QByteArray tables("\xFF\xC4\x00\x26", 4);
    for (const char number : {'\x00', '\x01'}) {
        QByteArray table(18, '\0');
        table[0] = number; // a table of means
        table[1] = 1;      // one code of one bit
        tables += table;   // its value 0: no difference
    }
    const qsizetype blocks = qsizetype((width + 7) / 8) * ((height + 7) / 8) * components;
    return announcing.left(scan) + tables + announcing.mid(scan, data - scan) +
           QByteArray(blocks / 8 + 1, '\0') + announcing.mid(end);
}

// The JPEG cut after its first scan's data and given back its end marker: a progression stopped at the
// means of its blocks.
inline QByteArray FirstScanOnly(const QByteArray& jpeg)
{
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    if (scan < 0)
        qFatal("the JPEG has no scan");
    qsizetype end = scan + 2 + (quint8(jpeg[scan + 2]) << 8 | quint8(jpeg[scan + 3]));
    while (end + 1 < jpeg.size() && !(quint8(jpeg[end]) == 0xFF && quint8(jpeg[end + 1]) != 0x00))
        ++end;
    return jpeg.left(end) + "\xFF\xD9";
}

inline void OversizedPictureRows();
inline void ThinPictureRows();

// The JPEG with `count` bytes of its first scan's coded data, from its middle on, replaced by those
// `garble` gives for each.
inline QByteArray Garbled(QByteArray jpeg, qsizetype count, const std::function<char(qsizetype)>& garble)
{
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    if (scan < 0)
        qFatal("the JPEG has no scan");
    const qsizetype data = scan + 2 + (quint8(jpeg[scan + 2]) << 8 | quint8(jpeg[scan + 3]));
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    const qsizetype from = (data + end) / 2;
    if (from + count >= end)
        qFatal("the JPEG's scan is too short to garble");
    for (qsizetype k = 0; k < count; ++k)
        jpeg[from + k] = garble(k);
    return jpeg;
}

// JPEGs whose data is damaged while their structure is whole: the decoder reads a picture out of them
// with no more than warnings, or none (columns "name" and "bytes", added by the caller). Codes no
// table holds (all ones, the stuffed 0xFF of the data), bytes of garbage written over the data, and a
// frame header announcing one pixel where the data holds 640 × 480.
inline void GarbledPictureRows()
{
    const QByteArray photo = Jpeg(Textured(640, 480, QColor(200, 180, 160)), false);
    QTest::newRow("JPEG with codes no table holds")
        << "codes.jpg" << Garbled(photo, 200, [](qsizetype k) { return k % 2 ? '\0' : '\xFF'; });
    QRandomGenerator garbage(84);
    QTest::newRow("JPEG with garbage inside its scan")
        << "garbage.jpg" << Garbled(photo, 64, [&](qsizetype) { return char(garbage.bounded(0xFF)); });
    QTest::newRow("JPEG announcing 1 x 1 over 640 x 480 pixels of data")
        << "annonce.jpg" << Announcing(photo, 1, 1);
    // Every bit a one: each mean and each block's end is a code no table holds, which the decoder reads
    // as no difference and an empty block, a grey picture, only warning of them.
    const QByteArray small = Jpeg(Uniform(64, 64, QColor(40, 200, 90)), false);
    const qsizetype scan = small.indexOf("\xFF\xDA");
    const qsizetype data = scan + 2 + (quint8(small[scan + 2]) << 8 | quint8(small[scan + 3]));
    const int blocks = 4 * 4 * 6; // units of 16 × 16 pixels, six blocks each
    QTest::newRow("JPEG whose scan is all codes no table holds")
        << "codes.jpg"
        << small.left(data) + QByteArray("\xFF\x00", 2).repeated((blocks * 34 + 7) / 8) + "\xFF\xD9";
}

// The JPEG cut in the middle of its last scan's coded data and given back its end marker.
inline QByteArray CutInItsLastScan(const QByteArray& jpeg)
{
    const qsizetype scan = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    if (scan < 0 || end < scan)
        qFatal("the JPEG has no scan before its end marker");
    return jpeg.left((scan + end) / 2) + "\xFF\xD9";
}

// JPEGs of a photograph with detail, cut in the middle of their last scan's coded data and given back
// their end marker: their structure is whole and their data could hold their picture, but the decoder
// runs out of it and would fill the rest of the picture with grey (columns "name" and "bytes", added by
// the caller).
inline void DataCutPictureRows()
{
    const QImage photo = Textured(600, 400, QColor(200, 180, 160));
    for (const bool progressive : {false, true}) {
        const QByteArray jpeg = Jpeg(photo, progressive);
        QTest::newRow(progressive ? "progressive JPEG cut in its data, end marker put back"
                                  : "JPEG cut in its data, end marker put back")
            << "coupe.jpg" << CutInItsLastScan(jpeg);
    }
}

// The pictures every photo window refuses with "Fichier image invalide": columns "name" (the file's
// name, whose extension matters) and "bytes". The cut ones decode, with a grey or missing part,
// and would otherwise be analysed as good photographs; the oversized ones would take gigabytes.
inline void DamagedPictureRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage photo = Uniform(600, 400, QColor(200, 180, 160));
    const QByteArray jpeg = Encoded(photo, "JPG");
    const QByteArray png = Encoded(photo, "PNG");
    const QByteArray bmp = Encoded(photo, "BMP");
    QByteArray zeroTail = jpeg;
    zeroTail.fill('\0', jpeg.size()).replace(0, jpeg.size() / 3, jpeg.left(jpeg.size() / 3));
    QTest::newRow("JPEG cut to a third") << "cut.jpg" << jpeg.left(jpeg.size() / 3);
    QTest::newRow("JPEG without its end marker") << "cut.jpg" << jpeg.left(jpeg.size() - 2);
    QTest::newRow("JPEG tail zero-filled") << "zeros.jpg" << zeroTail;
    QTest::newRow("empty") << "empty.jpg" << QByteArray();
    QTest::newRow("only zeros") << "zeros.jpg" << QByteArray(4096, '\0');
    QTest::newRow("PNG named .jpg") << "mislabelled.jpg" << png;
    QTest::newRow("JPEG named .bmp") << "mislabelled.bmp" << jpeg;
    QTest::newRow("bitmap cut in half") << "cut.bmp" << bmp.left(bmp.size() / 2);
    QTest::newRow("PNG cut short") << "cut.png" << png.left(png.size() - 20);
    QTest::newRow("text") << "text.jpg" << QByteArray("not a picture at all");
    DataCutPictureRows();
    GarbledPictureRows();
    ThinPictureRows();
    OversizedPictureRows();
}

inline void PutBig32(QByteArray& bytes, qsizetype at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = char((v >> (24 - 8 * k)) & 0xFF);
}

// A PNG chunk with its length and check sum.
inline QByteArray PngChunk(const char* type, const QByteArray& data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 k = 0; k < 256; ++k) {
            quint32 c = k;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[k] = c;
        }
        return t;
    }();
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (const char b : body)
        crc = table[(crc ^ quint8(b)) & 0xFF] ^ (crc >> 8);
    QByteArray chunk(4, '\0');
    PutBig32(chunk, 0, quint32(data.size()));
    QByteArray sum(4, '\0');
    PutBig32(sum, 0, crc ^ 0xFFFFFFFFu);
    return chunk + body + sum;
}

// A whole, real PNG of width × height white pixels, one bit each (30 000 × 30 000 pixels make a
// file of well under a megabyte).
inline QByteArray WhitePng(int width, int height)
{
    QByteArray ihdr(13, '\0');
    PutBig32(ihdr, 0, quint32(width));
    PutBig32(ihdr, 4, quint32(height));
    ihdr[8] = 1; // bit depth; colour type 0: grey
    QByteArray row(1 + (width + 7) / 8, char(0xFF));
    row[0] = 0; // no filter
    // qCompress gives a zlib stream after the length it puts in front.
    const QByteArray idat = qCompress(row.repeated(height), 1).mid(4);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) +
           PngChunk("IEND", {});
}

// Whole JPEGs of a few hundred bytes announcing 15 000 × 16 000 pixels, a size a camera may make: a
// uniform grey 16 × 16 picture whose frame header was changed, in one scan and progressive. Their
// data cannot hold a bit for each block of the announced picture; decoded, they would be analysed as
// grey, the progressive one after the decoder took 700 MB (columns "name" and "bytes", added by the
// caller).
inline void ThinPictureRows()
{
    const QImage grey = Uniform(16, 16, QColor(128, 128, 128));
    QTest::newRow("JPEG of a few hundred bytes announcing 15000 x 16000")
        << "annonce.jpg" << Announcing(Jpeg(grey, false), 15000, 16000);
    QTest::newRow("progressive JPEG of a few hundred bytes announcing 15000 x 16000")
        << "annonce.jpg" << Announcing(Jpeg(grey, true), 15000, 16000);
}

// Pictures whose announced size no camera makes, each a whole file of its kind: every photo window
// refuses them at once with "Fichier image invalide", decoding none of them (columns "name" and
// "bytes", added by the caller). A progressive JPEG of 369 bytes announcing 10 240 × 64 798 pixels, the same
// announcing twice its width, each given as much coded data as its blocks need, and an all-white PNG
// of 30 000 × 30 000 pixels.
inline void OversizedPictureRows()
{
    const QByteArray fixture = TestEnv::ReadBytes(TestEnv::Fixture("photo/announces-10240x64798.jpg"));
    if (fixture.size() != 369)
        qFatal("the fixture photo/announces-10240x64798.jpg is missing");
    // A bit of coded data for each block of three full-size components, as much as the file check
    // asks of any JPEG of that size (no zeros: those are padding).
    const auto enoughData = [](const QByteArray& jpeg, qint64 width, qint64 height) {
        return MoreData(jpeg, qsizetype(((width + 7) / 8 * ((height + 7) / 8) * 3 + 7) / 8), '\x55');
    };
    const QByteArray announcing = enoughData(fixture, 10240, 64798);
    const QByteArray twiceAsWide = enoughData(Announcing(fixture, 20480, 64798), 20480, 64798);
    static const QByteArray whitePng = WhitePng(30000, 30000);
    QTest::newRow("JPEG announcing 10240 x 64798") << "annonce.jpg" << announcing;
    QTest::newRow("JPEG announcing 20480 x 64798") << "annonce.jpg" << twiceAsWide;
    QTest::newRow("PNG of 30000 x 30000") << "blanc.png" << whitePng;
}

// Whether a window said "Fichier image invalide" (alone or followed by why) since the dialogs were
// last cleared.
inline bool Refused()
{
    for (const auto& shown : Dialogs::ShownList())
        if (shown.text.section(QChar(10), 0, 0) == QStringLiteral("Fichier image invalide"))
            return true;
    return false;
}

// The same photograph whole, in each kind the windows read.
inline void WholePictureRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage photo = Uniform(600, 400, QColor(200, 180, 160));
    QTest::newRow("JPEG") << "whole.jpg" << Encoded(photo, "JPG");
    QTest::newRow("JPEG with a trailer") << "trailer.jpeg" << Encoded(photo, "JPG") + QByteArray(64, '\0');
    QTest::newRow("bitmap") << "whole.bmp" << Encoded(photo, "BMP");
    QTest::newRow("PNG") << "whole.png" << Encoded(photo, "PNG");
}

} // namespace PhotoFixtures
