#pragma once

// The spectral tables of the LED combination: sampled every 5 nm from 400 nm (k = 0) to 700 nm
// (k = 60). Colour-matching values of the display primaries (CIE 1931 2° observer in linear sRGB,
// times 255), the eye's photopic sensitivity, chlorophyll's sensitivity and the relative spectra of
// six kinds of white LED. Built once; nothing ever changes them.

#include <array>

namespace Led {

constexpr int kSamples = 61;
constexpr int kWhiteTypes = 7; // row 0 unused, rows 1 to 6 the white LED kinds

using Samples = std::array<double, kSamples>;

struct SpectralTables {
    Samples ColourMatchR{}, ColourMatchG{}, ColourMatchB{};
    double ColourMatchMaxR = 0, ColourMatchMaxG = 0, ColourMatchMaxB = 0;
    Samples EyeSensitivity{};
    Samples ChlorophyllSensitivity{};
    std::array<Samples, kWhiteTypes> WhiteLedSpectra{};
};

// Wavelength in nm of sample k.
constexpr int Wavelength(int k)
{
    return 400 + 5 * k;
}

// The tables, built at first use.
const SpectralTables& Tables();

} // namespace Led
