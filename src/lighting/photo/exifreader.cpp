#include "exifreader.h"

#include "shell/core/Numeric.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <functional>

namespace Photo {

namespace {

QString NameOf(const Exiv2::Exifdatum& d)
{
    switch (d.tag()) {
    case 0x8827: return QStringLiteral("ExifISOSpeed");
    case 0x829d: return QStringLiteral("ExifFNumber");
    case 0x9202: return QStringLiteral("ExifAperture");
    case 0x829a: return QStringLiteral("ExifExposureTime");
    case 0x9201: return QStringLiteral("ExifShutterSpeed");
    case 0xa001: return QStringLiteral("ExifColorSpace");
    case 0xa402: return QStringLiteral("ExifExposureMode");
    case 0x9204: return QStringLiteral("ExifExposureBias");
    case 0x8822: return QStringLiteral("ExifExposureProg");
    case 0xa403: return QStringLiteral("41987");
    default: return QString::fromStdString(d.tagName());
    }
}

bool IsNumeric(Exiv2::TypeId type)
{
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble: return true;
    default: return false;
    }
}

void MuteLibrary()
{
    // Its warnings about odd files would go to the terminal; our callers decide what the user sees.
    static const bool once = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return true;
    }();
    (void)once;
}

} // namespace

namespace {

std::vector<ExifProperty> PropertiesOf(const std::function<Exiv2::Image::AutoPtr()>& open)
{
    MuteLibrary();
    std::vector<ExifProperty> out;
    try {
        Exiv2::Image::AutoPtr image = open();
        if (!image.get())
            return out;
        image->readMetadata();
        const Exiv2::ExifData& data = image->exifData();
        for (const Exiv2::Exifdatum& d : data) {
            // The pointers between the file's directories are structure, not exposure data.
            if (d.tag() == 0x8769 || d.tag() == 0x8825 || d.tag() == 0xa005)
                continue;
            // One damaged property is passed over; the others still count.
            try {
                ExifProperty p;
                p.name = NameOf(d);
                if (IsNumeric(d.typeId()) && d.count() >= 1) {
                    double v = d.toFloat(0);
                    if (d.typeId() == Exiv2::unsignedRational || d.typeId() == Exiv2::signedRational) {
                        // The float form would lose digits of 56/10 or 6965784/1000000.
                        const Exiv2::Rational q = d.toRational(0);
                        v = q.second == 0 ? std::nan("") : static_cast<double>(q.first) / q.second;
                    }
                    p.isNumber = std::isfinite(v);
                    p.number = p.isNumber ? v : 0;
                    p.text = p.isNumber ? Str(v).trimmed() : QString::fromStdString(d.toString());
                } else {
                    p.text = QString::fromStdString(d.toString());
                    // Texts of the file often end in NULs.
                    while (p.text.endsWith(QChar(0)))
                        p.text.chop(1);
                }
                out.push_back(p);
            } catch (...) {
            }
        }
    } catch (...) {
        // Exiv2 throws on damaged or unknown files: they simply have no exposure data.
    }
    return out;
}

} // namespace

std::vector<ExifProperty> ReadExifProperties(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    return PropertiesOf([&bytes] {
        return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                         static_cast<long>(bytes.size()));
    });
}

} // namespace Photo
