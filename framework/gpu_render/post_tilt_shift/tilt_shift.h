#pragma once
// `TiltShift`: the CPU reference of the scene tilt-shift maths. The GPU passes ("tilt_shift")
// compute the same result: a blur radius that is 0 inside a focus band and grows with a smooth
// step over the falloff width to the largest radius, a separable 17-tap Gaussian along x then y
// with linear, edge-clamped sampling, then a saturation change around Rec. 709 luma.
#include <array>
#include <cstdint>
#include <vector>

#include "framework/render/camera/post_settings.h"

namespace vesk_render {

struct TiltShift {
  float centre_x = 0.5f;  // band centre in view coordinates 0..1
  float centre_y = 0.5f;
  float angle = 0.0f;       // radians
  float half_width = 0.0f;  // fractions of the view height
  float falloff = 0.0f;
  float largest_radius = 0.0f;  // fraction of the view height
  float saturation = 0.0f;      // added; 0 leaves colours alone, -1 is greyscale

  // From the post settings: the band width is a full width, the blur radius never negative.
  static TiltShift of(const camera::TiltShiftSettings& settings);

  // The 48-byte `TiltShift` uniform for a scene of this size.
  std::array<float, 12> uniform(std::uint32_t width, std::uint32_t height) const;

  // The blur radius in pixels at `uv` (0..1 over the view) of a width × height scene.
  float radius_at(float u, float v, std::uint32_t width, std::uint32_t height) const;

  using Texel = std::array<float, 4>;
  // The whole effect over a row-major RGBA image.
  std::vector<Texel> apply(const std::vector<Texel>& image, std::uint32_t width, std::uint32_t height) const;
};

}  // namespace vesk_render
