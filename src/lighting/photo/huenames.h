#pragma once

// The French names of 49 pure hues, 7.5 degrees apart round the colour circle, with each hue's
// colour. Entry 48 is red again at 360 degrees, so that hues just under 360 are named red too.
// A colour value is R + 256·G + 65536·B.

#include <QString>
#include <array>

namespace Photo {

struct HueName {
    int colour = 0;
    QString name;
};

using HueNameTable = std::array<HueName, 49>;

// The full table, entry k standing for the hue 7.5·k degrees.
HueNameTable BuildHueNameTable();

// The entry whose nominal hue is nearest to `degrees` (0 <= degrees < 360): the largest whole
// number not above (degrees + 3.75) / 7.5; a hue half-way goes to the upper entry.
int HueEntry(double degrees);

} // namespace Photo
