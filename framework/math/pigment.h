#pragma once
// The GPU pigment mix: a subtractive, spectral (Kubelka-Munk style) mix over 38 wavelength
// bands, offered to shaders as a WGSL library module. It has no CPU counterpart; the text is
// only assembled here.
#include <string>

namespace vesk_math {

// The module text: the base reflectance, colour-matching and XYZ-to-sRGB tables, then the
// functions `vesk_pigment_to_linear`, `vesk_pigment_to_srgb`, `vesk_pigment_weights`,
// `vesk_pigment_band`, `vesk_pigment_ks`, `vesk_pigment_reflectance` and `vesk_pigment_mix`
// (base sRGB, paint sRGB, amount in [0, 1] → sRGB). Built on the first call, under a once-only
// guard; every caller gets the same text for the rest of the process.
const std::string& pigment_wgsl_source();

}  // namespace vesk_math
