#include "framework/render/mesh/vertex_colour.h"

#include <algorithm>
#include <cmath>

namespace vesk_render::mesh {
namespace {

// Scaled to 0..255, half up, then truncated: a byte for an already clamped, finite channel. The
// callers rule NaN out before this, so the clamp leaves a value in range and a plain conversion
// truncates it (the saturating helper goes through long double, a tenth of a mesh's conversion).
std::uint32_t vertex_colour_byte(float unit) {
  const float scaled = std::clamp(unit * 255.0f + 0.5f, 0.0f, 255.0f);
  return static_cast<std::uint32_t>(scaled);
}

std::uint32_t vertex_colour_srgb_byte(float linear) {
  if (!std::isfinite(linear)) return 0;
  const float c = std::clamp(linear, 0.0f, 1.0f);
  return vertex_colour_byte(vesk_math::linear_to_srgb(c));
}

std::uint32_t vertex_colour_alpha_byte(float alpha) {
  if (!std::isfinite(alpha)) return 255;
  return vertex_colour_byte(std::clamp(alpha, 0.0f, 1.0f));
}

}  // namespace

std::uint32_t pack_vertex_colour(const std::array<float, 4>& linear_rgba) {
  return vertex_colour_srgb_byte(linear_rgba[0]) | (vertex_colour_srgb_byte(linear_rgba[1]) << 8) |
         (vertex_colour_srgb_byte(linear_rgba[2]) << 16) | (vertex_colour_alpha_byte(linear_rgba[3]) << 24);
}

}  // namespace vesk_render::mesh
