#pragma once
// What this frame's culling set-ups leave for the passes: the occlusion culling's batches, draw
// flags and counts, and the shadow pass's `ShadowCullState`, both replaced every frame; and the
// view's depth pyramid, kept while the view size stays.
#include <optional>

#include "framework/gpu_render/gpu_culling/occlusion_setup.h"
#include "framework/gpu_render/screen_space/depth_pyramid_build.h"
#include "framework/gpu_render/shadows/shadow_view_draws.h"

namespace vesk_render {

struct FrameCullingState {
  OcclusionCullState occlusion;
  ShadowCullState shadows;
  std::optional<DepthPyramidTarget> pyramid;
};

}  // namespace vesk_render
