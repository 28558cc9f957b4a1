#pragma once
// Screen transitions: the two scenes, each rendered into a layer of its own, combined pixel by
// pixel. The GPU renderer's transition pass builds the same parameters and applies the same rule.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "framework/math/colour.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_paint::software {

struct CanvasImage;

// Where one scene's layer is read from: displaced, scaled about the region's centre, and its
// colour (not its alpha) dimmed.
struct LayerPlacement {
  float offset_x = 0.0f, offset_y = 0.0f, scale = 1.0f, dim = 1.0f;
  bool operator==(const LayerPlacement&) const = default;
};

struct TransitionParams {
  // 0 crossfade, 1 wipe (linear ramp), 2 iris (radial ramp), 3 mask wipe, 4 push (incoming over
  // outgoing), 5 pop (outgoing over incoming).
  std::uint8_t mode = 0;
  float progress = 0.0f;
  float softness = 0x1p-10f;
  float ramp_a = 0.0f, ramp_b = 0.0f, ramp_c = 0.0f;  // the wipe's key a u + b v + c
  float iris_x = 0.0f, iris_y = 0.0f, iris_radius = 1.0f;
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the region's pixel bounds
  LayerPlacement outgoing, incoming;
  std::string mask;  // the mask wipe's image key

  static TransitionParams from_op(const vesk_ui::TransitionOp& op);
  // The key m the ramp modes compare with progress at pixel centre (x, y); `mask_image` is the
  // mask wipe's image, null when its key is missing (m = 0).
  float key(float x, float y, const CanvasImage* mask_image) const;
  // The incoming scene's weight for key m, for the ramp modes and the crossfade.
  float weight(float m) const;
  // The two placed samples (premultiplied, unit scale) combined by the mode.
  vesk_math::LinearRgba composite(const vesk_math::LinearRgba& out, const vesk_math::LinearRgba& in, float m) const;
  // The layer's premultiplied colour at pixel centre (x, y), read as the placement says from a
  // straight RGBA8 buffer of `width` pixels a row; nothing outside the region's bounds.
  vesk_math::LinearRgba placed_sample(std::span<const std::uint8_t> layer, std::uint32_t width, std::uint32_t height,
                                      const LayerPlacement& placement, float x, float y) const;
};

// What a transition gives one pixel: its straight bytes, and whether it draws at all.
struct TransitionPixel {
  std::uint32_t packed = 0;
  bool drawn = false;
  bool operator==(const TransitionPixel&) const = default;
};

// The crossfade (mode 0) of two pixels whose placements read their texels directly, each texel a
// straight RGBA8 word (0 where it is clear or outside): the pixels as the per-pixel composite
// gives them. With `wide` lanes, where the processor has AVX2, both go through one register,
// every lane computing as the per-pixel form does; otherwise one by one, so the two can be
// compared.
std::array<TransitionPixel, 2> crossfade_texel_pairs(const TransitionParams& params,
                                                     std::array<std::uint32_t, 2> outgoing,
                                                     std::array<std::uint32_t, 2> incoming, bool wide = true);
// Whether crossfade_texel_pairs has wider lanes than one pixel's on this processor.
bool crossfade_has_wide_lanes();

// The width of a ramp's soft edge as the weight divides by it: at least 2^-10, and 2^-10 for a
// width that is not a number, so an edge of width 0 is a hard edge rather than a division by zero.
float ramp_softness(float given);

// The mask's luminance (0.2126 R + 0.7152 G + 0.0722 B of the straight colour, alpha ignored),
// bilinear at (u, v) across the whole image, edges clamped.
float mask_luminance(const CanvasImage& mask, float u, float v);

}  // namespace vesk_paint::software
