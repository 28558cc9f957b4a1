#pragma once
// What the UI renderer keeps of a surface between frames: the image it last rendered and the
// input that produced it, so the next frame can redraw only what changed. The renderer keeps one
// per surface key; the empty key is the window's root surface.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/gpu_render/frame_uploads.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/op_bounds.h"
#include "framework/gpu_render/ui_frame_execute.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// The remembered input of a surface's last render.
struct RetainedFrame {
  std::vector<vesk_ui::PaintOp> ops;  // its own copy
  std::vector<OpBounds> bounds;       // one per op
  std::array<float, 4> clear_color{};
  std::uint32_t width = 1, height = 1;
  std::uint64_t font_fingerprint = 0;
  std::uint64_t image_revision = 0;
  float scale = 1.0f;
};

// The visible region cut out of a surface drawn larger than the viewport.
struct ViewportCrop {
  std::uint32_t width = 0, height = 0;
  vesk_gpu::c::WGPUTextureFormat format = vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm;
  TextureWithView texture;  // "ui-viewport-crop", in the retained target's format
};

inline constexpr vesk_gpu::c::WGPUTextureFormat kRetainedFormat = vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm;

struct RetainedSurface {
  // "ui-layer": Rgba8Unorm, copy source and destination, texture binding, render attachment; none
  // until the surface is first drawn.
  std::optional<TextureWithView> target;
  std::uint32_t width = 0, height = 0;
  std::optional<RetainedFrame> frame;
  // What drawing into the target needs from frame to frame.
  UiLayerResources layer;
  UiTargetTextures textures;
  std::optional<ViewportCrop> crop;
};

using RetainedSurfaces = std::map<std::string, RetainedSurface, std::less<>>;

}  // namespace vesk_render
