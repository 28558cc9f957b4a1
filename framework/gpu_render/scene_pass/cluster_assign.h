#pragma once
// Clustered forward+ lighting: the view frustum is cut into froxels (screen tiles times depth
// slices) and a compute pass writes, for every froxel, the rows of the lights and decals whose
// bounding sphere touches its view-space box; the lit and froxel-volume programs walk the record
// of the froxel under each pixel (vesk::lights). This makes the "cluster-assign" pipeline and the
// four buffers it reads and writes, or, on the path without clusters, the one uniform light array.
// Filling the buffers and dispatching the pass are per-frame work.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/compute_step_build.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"

namespace vesk_render {

// The buffers hold this many froxels.
inline constexpr std::uint32_t cluster_froxel_capacity = 3456;
inline constexpr std::uint64_t froxel_box_size = 32;
inline constexpr std::uint64_t cluster_light_row_size = 64;
inline constexpr std::uint64_t cluster_boxes_size = cluster_froxel_capacity * froxel_box_size;
inline constexpr std::uint64_t cluster_records_size = cluster_froxel_capacity * 4 * 64;
// 64 rows until the per-frame code needs more.
inline constexpr std::uint64_t cluster_light_rows_initial_size = 4096;
inline constexpr std::uint32_t cluster_assign_workgroup = 64;

// Entry point `assign`, one invocation per froxel (global x): group 0 `cluster_view`
// (ClusterView), `lights` (ClusterLightGpu rows), `boxes` (FroxelBox) and `records` (64 words a
// froxel: the count, then the rows).
std::string_view cluster_assign_shader_source();
// CLUSTER_RECORD_WORDS.
ShaderDefs cluster_assign_defines();
// Compute: 0 uniform of at least 112 bytes, 1 and 2 read-only storage, 3 read-write storage.
LayoutEntries cluster_assign_layout_entries();

struct ClusterAssignment {
  BindLayout layout;  // "cluster-assign"
  vesk_gpu::PipelineLayoutHandle pipeline_layout;
  vesk_gpu::ComputePipelineHandle pipeline;
  vesk_gpu::BufferHandle view;     // "cluster-view"
  vesk_gpu::BufferHandle boxes;    // "cluster-boxes"
  vesk_gpu::BufferHandle records;  // "cluster-records"
  GrowableBuffer light_rows{"cluster-light-rows", vesk_gpu::c::buffer_usage::Storage | vesk_gpu::c::buffer_usage::CopyDst};
  vesk_gpu::BindGroupHandle bind_group;  // "cluster-assign"
};

// The lights of the lit programs: the clusters, or "scene-uniform-lights" (64 rows and a counts
// vector, zeroed) without them.
struct SceneLightBuffers {
  std::variant<vesk_gpu::BufferHandle, ClusterAssignment> lights;
  bool clustered() const { return std::holds_alternative<ClusterAssignment>(lights); }
};
// What group 2 binds of them.
SceneLightSources scene_light_sources(const SceneLightBuffers& buffers);

// With `clustered`: the layout and pipeline layout, the awaited pipeline build, then the four
// buffers and the assignment bind group. Without: the uniform array at once. The device and the
// cache outlive the future.
class SceneLightsBuild {
 public:
  SceneLightsBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                   const vesk_gpu::Limits& limits, const SceneShaderConfig& config);
  std::optional<std::expected<SceneLightBuffers, PipelineError>> poll(const vesk::Waker& waker);

 private:
  const vesk_gpu::Device* device_;
  vesk_gpu::Limits limits_;
  std::optional<ClusterAssignment> assignment_;
  std::optional<ComputeStepBuild> build_;
};
SceneLightsBuild build_scene_lights(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    const vesk_gpu::Limits& limits, const SceneShaderConfig& config);

}  // namespace vesk_render
