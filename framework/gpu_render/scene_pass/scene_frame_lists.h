#pragma once
// What the draw preparation builds for one frame and the recorders draw from: the draw entries,
// their instance rows, the range lists of the main view and of every camera layer, the GPU draw
// table, the shadow-cull rows, the instance table, the view records and the statistics. Lists
// are cleared each frame, not freed, so their storage serves the next one. Beside them, what a
// frame leaves for the next: the frame history and the uploaded instance table.
#include <cstdint>
#include <vector>

#include "framework/gpu_render/instance_table/instance_rows.h"
#include "framework/gpu_render/instance_table/instance_upload.h"
#include "framework/gpu_render/joint_palette/skin_draw_entry.h"
#include "framework/gpu_render/scene_draws/batching.h"
#include "framework/gpu_render/scene_draws/frame_history.h"
#include "framework/gpu_render/scene_draws/gpu_table/gpu_draw_table.h"
#include "framework/gpu_render/scene_draws/prepared_draw.h"
#include "framework/gpu_render/scene_draws/shadow_batches.h"
#include "framework/math/vector.h"
#include "framework/render/camera/frame_camera.h"

namespace vesk_render {

// The frame's statistics, in the order the draw statistics publish them.
struct SceneDrawCounters {
  std::uint32_t draw_entries = 0;
  std::uint32_t instances_batched = 0;
  std::uint32_t other_draws = 0;
  std::uint32_t gpu_culled_draws = 0;
  std::uint32_t draw_calls = 0;
  std::uint32_t instances_batched_again = 0;
  std::uint32_t instanced_batches = 0;
  std::uint32_t casters_tested = 0;
  std::uint32_t gpu_shadow_rows = 0;
  std::uint32_t shadow_draws = 0;
  std::uint32_t pipelines = 0;
  std::uint32_t missing_baked = 0;
  std::uint64_t skinned_bytes = 0;
  std::uint64_t uploaded_bytes = 0;
};

struct SceneShadowReport {
  std::uint32_t cascades_rerendered = 0;
  std::uint32_t local_shadow_views = 0;
  std::uint32_t skipped_local_lights = 0;
  std::uint32_t cascade_count = 0;
  std::uint32_t map_edge = 0;
  float blend_band = 0.0f;
  bool enabled = false;
  bool pcss_active = false;
};

struct SceneFrameLists {
  std::vector<PreparedDraw> draws;
  DrawRowLists rows;
  // The main view's lists (mask 1) and each camera layer's, in layer order.
  ViewDrawRanges main;
  std::vector<ViewDrawRanges> layers;
  // Per camera layer: its camera (aspect, near and far resolved), view record and mask.
  std::vector<camera::FrameCamera> layer_cameras;
  std::vector<DrawView> layer_views;
  std::vector<std::uint32_t> layer_masks;
  DrawView main_view;
  // The GPU-culled path's table and the casters it culls on the GPU.
  GpuDrawTable gpu_table;
  std::vector<ShadowCullRow> shadow_cull_rows;
  // Old batch index -> new, after the table's batches were ordered.
  std::vector<std::uint32_t> batch_remap;
  InstanceTable instance_table;
  std::vector<SortPair> sort;
  // Last frame's view-projection of the frame camera and of each layer (this frame's without one).
  vesk_math::Mat4 prev_view_proj = vesk_math::Mat4::identity();
  std::vector<vesk_math::Mat4> layer_prev_view_proj;
  bool gpu_culling = false;
  bool gpu_shadow_culling = false;
  SceneDrawCounters counters;
  SceneShadowReport shadow_report;
  // What the skinned draws' entries leave for the palette upload.
  SkinDrawFrame skin;
};

// Kept from one frame to the next.
struct SceneFrameKeep {
  FrameHistory history;
  InstanceTableUpload table_upload;
};

}  // namespace vesk_render
