#pragma once
// Colour in linear light, the sRGB transfer functions, RGBA8 packing and the painter's blend
// modes. The software painter and the GPU renderer use the same functions and constants, so
// both produce the same pixels.
#include <cstdint>

namespace vesk_math {

// Linear-light colour; alpha is never encoded.
struct LinearRgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  friend bool operator==(const LinearRgba&, const LinearRgba&) = default;
};

// Red, green and blue in sRGB encoding, alpha last.
struct Srgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  friend bool operator==(const Srgba&, const Srgba&) = default;
};

// One channel each way. The curve applies to |c| and the result keeps the sign of c, so
// extended-range values (below 0 or above 1) survive a round trip.
float srgb_to_linear(float c);
float linear_to_srgb(float c);

LinearRgba srgba_to_linear(Srgba c);

// Red in bits 0–7, green 8–15, blue 16–23, alpha 24–31. Each channel is clamped to [0, 1]
// (NaN packs as 0), scaled by 255 and rounded half away from zero.
std::uint32_t pack_rgba8(float r, float g, float b, float a);

enum class BlendMode : std::uint8_t {
  normal = 0,
  add = 1,
  multiply = 2,
  screen = 3,
};

// Source over destination, both premultiplied. Every result channel is clamped to [0, 1]; a
// mode value outside the enumeration blends as normal.
LinearRgba blend_premultiplied(BlendMode mode, LinearRgba source, LinearRgba destination);

}  // namespace vesk_math
