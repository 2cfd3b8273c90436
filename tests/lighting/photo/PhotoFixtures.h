#pragma once

// Small photographs of our own for the photo tools: a uniform or drawn picture saved as JPEG or
// BMP, and exposure data written into it with Exiv2, as a camera would.

#include "support/TestEnv.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTest>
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

// The pictures every photo window refuses with "Fichier image invalide": columns "name" (the file's
// name, whose extension matters) and "bytes". The cut ones decode, with a grey or missing part,
// and would otherwise be analysed as good photographs.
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
}

// Whether a window said "Fichier image invalide" since the dialogs were last cleared.
inline bool Refused()
{
    for (const auto& shown : Dialogs::ShownList())
        if (shown.text == QStringLiteral("Fichier image invalide"))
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
