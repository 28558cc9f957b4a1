#pragma once
// World-space text's per-frame preparation, run by the frame encode before its graph: the rows
// of every drawable batch, the atlases first seen this frame, one bind group per batch through
// the scene pass's bind cache (an unchanged atlas keeps its group across frames), and the
// instance and frame uniform writes. The forward or transparent pass then draws the items
// (`draw_text3d`, text3d_state.h).
#include <expected>

#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/text3d_pass/text3d_state.h"
#include "framework/render/error.h"

namespace vesk_render {

// Clears last frame's rows and items, then walks the list's text batches in order, skipping
// those without glyphs. The first batch with glyphs makes the pipelines (and, the first time, the
// layout, sampler and buffers) when they are missing or were made for another sample count than
// the scene pass draws with. A batch whose atlas asset has no texture key in the scene pass, or
// whose key has neither an atlas nor a handed-over upload, is skipped. The rows then go to
// "text3d-instances" (grown to the next power of two of the rows when they outgrow it) and the
// frame camera's view-projection and the render size to "text3d-frame". Fails only when a
// pipeline or a buffer cannot be made.
std::expected<void, RenderError> prepare_text3d(Text3dState& state, ScenePass& pass, const GpuContext& gpu,
                                                const FrameEncodeContext& context);

}  // namespace vesk_render
