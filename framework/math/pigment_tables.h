#pragma once
// The spectral pigment model's data, generated from a pinned package (scripts/generate_tables.mjs).
#include <array>

namespace vesk_math {

// Reflectance per wavelength band (38, shortest first) of the seven base primaries: white,
// cyan, magenta, yellow, red, green, blue.
extern const std::array<std::array<double, 7>, 38> kPigmentBases;
// CIE X, Y, Z colour-matching weights per band, already weighted by the D65 illuminant.
extern const std::array<std::array<double, 3>, 38> kPigmentCie;
// XYZ to linear sRGB (D65), row-major.
extern const std::array<std::array<double, 3>, 3> kPigmentXyzToRgb;

}  // namespace vesk_math
