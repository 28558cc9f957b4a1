#pragma once
// Conversions between the canvas's straight RGBA8 pixels and premultiplied floats, and the
// composite that draws one op under add, multiply or screen.
#include <cstdint>
#include <span>

#include "framework/math/colour.h"
#include "framework/paint/software/rasterizer.h"

namespace vesk_paint::software {

// A premultiplied pixel on the byte scale (colour = byte x alpha / 255, alpha 0..255) back to a
// packed straight colour; alpha rounding to 0 gives transparent black.
std::uint32_t unpremultiply_pack(float r, float g, float b, float a);

// The pixel as premultiplied floats on the unit scale (held in the maths library's four-channel
// record, which is only a container here: no linearisation happens).
// Inline: the per-pixel reads of layers and images call it for every tap.
inline vesk_math::LinearRgba premultiplied_unit(const std::uint8_t* pixel) {
  const float a = static_cast<float>(pixel[3]) / 255.0f;
  return {static_cast<float>(pixel[0]) / 255.0f * a, static_cast<float>(pixel[1]) / 255.0f * a,
          static_cast<float>(pixel[2]) / 255.0f * a, a};
}

// v clamped to 0..1, NaN taken as 0.
inline float clamp_unit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
// sum += v x weight on all four channels: one tap of a filtered read.
inline void add_weighted(vesk_math::LinearRgba& sum, const vesk_math::LinearRgba& v, float weight) {
  sum.r += v.r * weight;
  sum.g += v.g * weight;
  sum.b += v.b * weight;
  sum.a += v.a * weight;
}

// Every pixel of `rect` whose scratch alpha is not 0 is blended onto the target by the mode and
// then zeroed in the scratch buffer, which ends fully transparent over the rectangle again.
void composite_blend_scratch(vesk_math::BlendMode mode, std::span<std::uint8_t> scratch, const PixelTarget& target,
                             PixelRect rect);

}  // namespace vesk_paint::software
