// Loading a photograph in the photo windows: the check that the file holds one whole picture, the
// decoding at the size a window paints it, and the reading of its exposure data. Any bytes give an
// answer without a crash; an accepted picture is of the kind its bytes and name say and decodes to a
// picture with a size; every exposure figure read is a finite number.

#include "FuzzSupport.h"

#include "lighting/photo/exifreader.h"
#include "lighting/photo/picturefile.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// Qt's image readers (bitmap, PNG) run inside an application, as in the windows.
void StartOnce()
{
    static int argc = 1;
    static char name[] = "fuzz_picture";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    (void)app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The name the user chose: its extension decides which kind the bytes must be.
    static const char* const names[] = {"photo.jpg", "photo.jpeg", "photo.png", "photo.bmp", "photo"};
    const QString name = QString::fromLatin1(names[size % 5]);

    const QByteArray format = Photo::WholePictureFormat(bytes, name);
    Require(format.isEmpty() || format == "jpeg" || format == "png" || format == "bmp", "a known decoder");
    if (format == "jpeg")
        Require(size >= 4 && data[0] == 0xFF && data[1] == 0xD8, "a JPEG starts with its marker");
    if (format == "png")
        Require(size >= 8 && data[0] == 0x89 && data[1] == 'P', "a PNG starts with its signature");
    if (format == "bmp")
        Require(size >= 26 && data[0] == 'B' && data[1] == 'M', "a bitmap starts with BM");
    if (!format.isEmpty() && !name.endsWith(u'o'))
        Require(name.endsWith(format == "jpeg" ? "jpg" : format) || name.endsWith("jpeg"),
                "the kind is the one the name says", name);

    // Decoded as the windows do: reduced to a picture box, never at a camera's full size.
    const QImage img = Photo::DecodeWholePicture(bytes, name, [](const QSize& full, QSize& scaled) {
        Require(Photo::CameraSized(full), "only a camera's size is prepared");
        scaled = full.scaled(64, 48, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        return true;
    });
    Require(img.isNull() || !format.isEmpty(), "only a whole picture is decoded");
    Require(img.isNull() || (img.width() > 0 && img.height() > 0), "a decoded picture has a size");

    for (const Photo::ExifProperty& p : Photo::ReadExifProperties(bytes)) {
        Require(!p.name.isEmpty(), "an exposure property has a name");
        Require(!p.isNumber || std::isfinite(p.number), "an exposure figure is finite", p.name);
    }
    return 0;
}
