#include "framework/render/material/clamp_rgb.h"

#include <cmath>

namespace vesk_render::material {
namespace {

// NaN is taken out first, so the comparisons below see numbers only.
float clamped_channel(float c, float max) {
  if (std::isnan(c)) return 0.0f;
  if (c < 0.0f) return 0.0f;
  return c > max ? max : c;
}

}  // namespace

void clamp_rgb(vesk_math::LinearRgba& colour, float max) {
  colour.r = clamped_channel(colour.r, max);
  colour.g = clamped_channel(colour.g, max);
  colour.b = clamped_channel(colour.b, max);
}

}  // namespace vesk_render::material
