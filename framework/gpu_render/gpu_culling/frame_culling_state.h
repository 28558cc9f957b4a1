#pragma once
// What this frame's culling set-ups leave for the passes: the occlusion culling's batches, draw
// flags and counts, and the shadow pass's `ShadowCullState`. Replaced every frame.
#include "framework/gpu_render/gpu_culling/occlusion_setup.h"
#include "framework/gpu_render/shadows/shadow_view_draws.h"

namespace vesk_render {

struct FrameCullingState {
  OcclusionCullState occlusion;
  ShadowCullState shadows;
};

}  // namespace vesk_render
