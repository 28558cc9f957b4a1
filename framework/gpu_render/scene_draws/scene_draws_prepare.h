#pragma once
// Once per scene frame, before any scene pass is recorded: the frame's draw list becomes what the
// scene passes draw from (draw entries, instance rows, the batches of the main view and of every
// camera layer, the GPU draw table, the instance table, the frame uniform blocks, the 2D lights)
// in a fixed order of steps. Only queue writes and object (re)creation happen here, never GPU
// commands. The first failing step ends the frame with its error; what earlier steps wrote stays,
// and the next successful frame overwrites it.
//
// The shadow views, joint palettes and morph frame data, GPU culling, depth pyramid, probes, sky
// and clustered lights are steps of their own (scene_draws_steps.h), each run at its place.
#include <array>
#include <cstdint>
#include <expected>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/scene_draws/prepared_draw.h"
#include "framework/render/camera/bend.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/error.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

struct ScenePass;
struct SceneFrameLists;

// What the frame encode hands the preparation.
struct SceneFrameContext {
  camera::FrameCamera camera;
  float probe_grid_weight = 0.0f;
  // The image-based lighting cubes are filled.
  bool ibl_filled = false;
  const scene::FrameDrawList& list;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  // Sub-pixel jitter in NDC units.
  std::array<float, 2> jitter{};
  bool capture = false;
};

// A camera's view record, which batching and the culling read: its frustum planes, eye, forward
// axis (view_cull_forward) and the list's bend (none: no bend).
using ViewCullRecord = DrawView;
ViewCullRecord build_view_cull_record(const camera::FrameCamera& camera, const std::optional<camera::BendView>& bend);

// The GPU draw table's batches in comparator order (kind, skinned, variant, features, mesh); each
// batch's first row the running sum of the counts before it in its group, the groups being
// (shadow batch or not) x (skinned or not); every batch index the culled lists and shadow-cull
// rows hold rewritten to the new order (the outline batch only where a record has one).
void order_gpu_draw_table(SceneFrameLists& lists);

std::expected<void, RenderError> scene_draws_prepare(ScenePass& pass, const vesk_gpu::Device& device,
                                                     const vesk_gpu::QueueHandle& queue,
                                                     const SceneFrameContext& context);

}  // namespace vesk_render
