#pragma once

// What a photograph's exposure data say for a light measurement: the list lines shown to the user,
// the f-number, the speed, the ISO, whether the white balance was automatic and whether the
// exposure forbids any measurement; and the illuminance formulas of the photo tools.

#include "exifreader.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace Photo {

struct ExposureReading {
    QStringList lines; // one per property, in the file's order
    double n = 0;      // f-number
    double v = 0;      // 1 / exposure time, per second
    QString iso;       // as the file gives it, "" when it has none
    bool autoWhiteBalance = false;
    bool rejected = false; // manual exposure, a compensation or a special program
    QStringList refusals;  // the causes, each once, in the file's order
};

// The aperture value wins over the f-number and the shutter speed value over the exposure time; of
// two f-numbers or two exposure times the first counts.
ExposureReading InterpretExposure(const std::vector<ExifProperty>& properties);

// The second line of every refusal message.
QString ExposureRefusalTail();

// " 5.6": the f-number to one decimal, halves upward.
QString FNumberText(double n);
// " 125": the speed to the nearest whole number, halves upward.
QString SpeedText(double v);

// The illuminance of the photographed white board, lux (the photo analysis' constant 32.4).
double PhotoIlluminance(double n, double v, double iso);
// The lux meter's illuminance, with its own constant 39.
double MeterIlluminance(double n, double v, double iso);

// A number to the nearest hundred, halves upward, with its sign place; from four digits on a "."
// goes before the last three (" 1.100", " 1234.500": one point only).
QString HundredsDotted(double value);

} // namespace Photo
