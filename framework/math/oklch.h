#pragma once
// Colour interpolation in OKLab with CSS Color 4 gamut mapping back into sRGB.
#include "framework/math/colour.h"

namespace vesk_math {

struct Oklab {
  float l = 0.0f;
  float a = 0.0f;
  float b = 0.0f;
  friend bool operator==(const Oklab&, const Oklab&) = default;
};

// Lightness, chroma, hue in degrees [0, 360); the hue is 0 when chroma is below 0.0001.
struct Oklch {
  float l = 0.0f;
  float c = 0.0f;
  float h = 0.0f;
  friend bool operator==(const Oklch&, const Oklch&) = default;
};

// sRGB-encoded red, green, blue to OKLab and back (alpha is not involved). The matrices are
// applied in f64 to the f32 channels.
Oklab srgb_to_oklab(float r, float g, float b);
Srgba oklab_to_srgb(Oklab lab, float alpha);

Oklch oklab_to_oklch(Oklab lab);
Oklab oklch_to_oklab(Oklch lch);

// The colour at fraction t from `from` to `to`: premultiplied OKLab interpolation, then
// mapped into the sRGB gamut by reducing chroma (lightness and hue kept). t ≤ 0 and t ≥ 1 return
// the end colours untouched; an interpolated alpha ≤ 0 gives transparent black, and so does a mix
// whose alpha, lightness or chroma is NaN or infinite (past the white and black lightness rules).
Srgba mix_colors_oklch(Srgba from, Srgba to, float t);

}  // namespace vesk_math
