#pragma once

// The exposure data (EXIF properties) of a photograph, in the file's order, each with a name and a
// number or a text. The settings the photo tools use carry the names "ExifISOSpeed", "ExifFNumber",
// "ExifAperture", "ExifExposureTime", "ExifShutterSpeed", "ExifColorSpace", "ExifExposureMode",
// "ExifExposureBias" and "ExifExposureProg"; the white balance goes by its tag number "41987"; the
// others by their EXIF tag name.

#include <QByteArray>
#include <QString>
#include <vector>

namespace Photo {

struct ExifProperty {
    QString name;
    bool isNumber = false;
    double number = 0; // rationals as their value
    QString text;      // the value written out (numbers without a sign place)
};

// Every property of a photograph held in memory, as its file was read (through the files' door: the
// library would otherwise open the path itself, on whatever thread asks, however long a share holds
// it). A file without exposure data, or one that cannot be read (damaged, truncated, not a picture),
// gives what could be listed, possibly nothing; it never throws.
std::vector<ExifProperty> ReadExifProperties(const QByteArray& bytes);

} // namespace Photo
