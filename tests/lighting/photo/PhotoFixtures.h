#pragma once

// Small photographs of our own for the photo tools: a uniform or drawn picture saved as JPEG or
// BMP, and exposure data written into it with Exiv2, as a camera would.

#include <QColor>
#include <QImage>
#include <QString>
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

} // namespace PhotoFixtures
