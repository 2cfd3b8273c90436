/*
 * Turns a photograph's EXIF properties into an f-number, a speed and an ISO, and those settings
 * into lux. InterpretExposure makes one pass over the list and fills an ExposureReading in which 0
 * stands for a setting not found yet. A refused exposure does not end the pass, so the display
 * lines stay complete. The text helpers and the illuminance formulas work on plain numbers and
 * share no state with it.
 */
#include "exposure.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"

#include <cmath>
#include <limits>

namespace Photo {

namespace {

// A property also matches by its decimal tag number, "41986" for instance; a tag of 0 turns that
// test off.
bool Is(const ExifProperty& p, const char* name, int tag = 0)
{
    return p.name == QLatin1String(name) || (tag != 0 && p.name == QString::number(tag));
}

} // namespace

QString ExposureRefusalTail()
{
    return QStringLiteral("Il n'est pas possible de calculer l'éclairement ni la température de couleur.");
}

ExposureReading InterpretExposure(const std::vector<ExifProperty>& properties)
{
    ExposureReading r;
    bool modeRefused = false, biasRefused = false, programRefused = false;
    auto refuse = [&r](bool& done, const QString& cause) {
        r.rejected = true;
        if (!done)
            r.refusals << cause;
        done = true;
    };
    for (const ExifProperty& p : properties) {
        QString line = p.name;
        const double v = p.number;
        if (Is(p, "ExifISOSpeed")) {
            r.iso = p.isNumber ? Str(v) : p.text;
        } else if (Is(p, "ExifFNumber")) {
            // Fills an empty place only, so an aperture value read earlier is kept.
            if (p.isNumber && r.n == 0)
                r.n = v;
        } else if (Is(p, "ExifAperture")) {
            // The aperture value is the base-2 logarithm of the squared f-number: 5 gives the
            // square root of 32, about 5.66.
            if (p.isNumber)
                r.n = std::sqrt(std::pow(2.0, v));
        } else if (Is(p, "ExifExposureTime")) {
            if (p.isNumber && r.v == 0 && v != 0)
                r.v = 1 / v;
        } else if (Is(p, "ExifShutterSpeed")) {
            // The shutter speed value is a power of two: 7 gives 128 per second, whatever the
            // exposure time gave before.
            if (p.isNumber)
                r.v = std::pow(2.0, v);
        } else if (Is(p, "ExifColorSpace")) {
            if (p.isNumber && v == 1)
                line += QStringLiteral(" : sRGB");
            else if (p.isNumber && v == 2)
                line += QStringLiteral(" : Adobe RGB");
            else
                line += QStringLiteral(" unknown");
        } else if (Is(p, "", 41987)) {
            if (p.isNumber && v == 0) {
                r.autoWhiteBalance = true;
                line = QStringLiteral("White Balance = Auto");
            } else if (p.isNumber && v == 1) {
                line = QStringLiteral("White Balance : Manual");
            }
        } else if (Is(p, "ExifExposureMode", 41986)) {
            // A value that is not a number refuses the photograph too, since automatic exposure
            // cannot be confirmed.
            if (!p.isNumber || v != 0)
                refuse(modeRefused,
                       QStringLiteral("La photo n'a pas été prise en mode d'exposition automatique."));
        } else if (Is(p, "ExifExposureBias", 37380)) {
            if (!p.isNumber || v != 0)
                refuse(biasRefused,
                       QStringLiteral("La photo a été prise avec une compensation d'exposition."));
        } else if (Is(p, "ExifExposureProg", 34850)) {
            if (!p.isNumber || (v != 0 && v != 2))
                refuse(programRefused, QStringLiteral("La photo n'a pas été prise en programme normal."));
        }
        // A value too big for a double would give an infinite setting: it is passed over.
        if (!std::isfinite(r.n))
            r.n = 0;
        if (!std::isfinite(r.v))
            r.v = 0;
        // The raw value closes the line even after a decoded one: "ExifColorSpace : sRGB : 1".
        r.lines << line + QStringLiteral(" : ") + p.text;
    }
    return r;
}

QString FNumberText(double n)
{
    return Str(Int(10 * n + 0.5) / 10);
}

QString SpeedText(double v)
{
    return Str(Int(v + 0.5));
}

double PhotoIlluminance(double n, double v, double iso)
{
    // At f/5.6, 125 per second and ISO 100 this gives about 1270 lux; iso must not be 0.
    return 32.4 * n * n * v / iso;
}

double MeterIlluminance(double n, double v, double iso)
{
    return 39 * n * n * v / iso;
}

QString HundredsDotted(double value)
{
    // 1149 becomes " 1100", then " 1.100". The sign place counts in the size, so " 900" has four
    // characters and gets no point.
    QString text = Str(Int(value / 100 + 0.5) * 100);
    if (text.size() > 4)
        text.insert(text.size() - 3, u'.');
    return text;
}

} // namespace Photo
