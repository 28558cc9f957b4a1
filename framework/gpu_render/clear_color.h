#pragma once
// The value a render pass clears with for a colour given in stored sRGB values. A target that
// encodes sRGB itself expects linear values, so those formats get the per-channel decode; other
// targets store the numbers as given. The UI post path's clear of its sRGB-format intermediate
// uses the same function.
#include "framework/gpu/gpu.h"
#include "framework/gpu/texture_format.h"
#include "framework/math/colour.h"

namespace vesk_render {

// For an sRGB format (vesk_gpu::is_srgb) red, green and blue decoded with srgb_to_linear, which
// applies the curve to the magnitude and keeps the sign; alpha as given. Other formats: the
// colour unchanged. Widened to f64 for the render pass.
vesk_gpu::ClearColor clear_color_for_target(vesk_math::Srgba colour, vesk_gpu::TextureFormat format);
// The name the UI frame's paths use for the same conversion.
inline vesk_gpu::ClearColor srgb_clear_color(vesk_math::Srgba colour, vesk_gpu::TextureFormat format) {
  return clear_color_for_target(colour, format);
}

}  // namespace vesk_render
