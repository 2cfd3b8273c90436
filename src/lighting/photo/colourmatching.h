#pragma once

// The CIE 1931 2° colour-matching functions x̄, ȳ, z̄ from 400 to 700 nm at 1 nm, rounded to four
// decimals (index k for 400 + k nm). colourmatching.cpp is made by tools/ciechart.

#include <array>

namespace Spectrum {
extern const std::array<std::array<double, 3>, 301> kColourMatching;
} // namespace Spectrum
