#include "framework/math/colour.h"

#include <cmath>

#include "framework/base/saturating.h"

namespace vesk_math {
namespace {

// NaN becomes 0 (fmax returns the other operand).
float clamp_unit(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }

}  // namespace

float srgb_to_linear(float c) {
  const float m = std::fabs(c);
  const float v = m <= 0.04045f ? m / 12.92f : std::pow((m + 0.055f) / 1.055f, 2.4f);
  return std::copysign(v, c);
}

float linear_to_srgb(float c) {
  const float m = std::fabs(c);
  const float v = m <= 0.0031308f ? 12.92f * m : 1.055f * std::pow(m, 1.0f / 2.4f) - 0.055f;
  return std::copysign(v, c);
}

LinearRgba srgba_to_linear(Srgba c) { return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), c.a}; }

std::uint32_t pack_rgba8(float r, float g, float b, float a) {
  // Inline arithmetic rather than libm calls: this runs per pixel of every gradient. The clamp
  // takes NaN to 0; the scaled value is then rounded half away from zero, which for 0..255 is its
  // whole part plus one when the remainder (exact in floats) reaches a half.
  const auto byte = [](float channel) -> std::uint32_t {
    const float unit = channel > 0.0f ? (channel < 1.0f ? channel : 1.0f) : 0.0f;
    const float scaled = unit * 255.0f;
    const auto whole = static_cast<std::uint32_t>(scaled);
    return whole + (scaled - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
  };
  return byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
}

LinearRgba blend_premultiplied(BlendMode mode, LinearRgba s, LinearRgba d) {
  const float keep = 1.0f - s.a;
  const auto channel = [&](float sc, float dc) {
    switch (mode) {
      case BlendMode::add:
        return dc + sc;
      case BlendMode::multiply:
        return dc * keep + sc * dc;
      case BlendMode::screen:
        return sc + dc * (1.0f - sc);
      case BlendMode::normal:
        break;
    }
    return dc * keep + sc;
  };
  return {
      clamp_unit(channel(s.r, d.r)),
      clamp_unit(channel(s.g, d.g)),
      clamp_unit(channel(s.b, d.b)),
      clamp_unit(s.a + keep * d.a),
  };
}

}  // namespace vesk_math
