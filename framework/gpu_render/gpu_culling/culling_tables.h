#pragma once
// The GPU culling objects of a scene pass: the occlusion-culling layout, its two pipelines and
// buffers (the persistent instance tables, the candidates, and per phase the indirect arguments
// and compacted rows), and the shadow-culling layout, pipeline and buffers. Devices without them
// (no clusters, or fewer storage buffers per stage than the occlusion kernel binds) cull on the
// CPU. Filling the tables and dispatching are per-frame work.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/gpu_culling/occlusion_counters.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/compute_step_build.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"

namespace vesk_render {

// Capacities the buffers are made with; they grow on demand.
inline constexpr std::uint64_t cull_candidate_capacity = 4096;
inline constexpr std::uint64_t instance_row_capacity = 4096;
inline constexpr std::uint64_t skinned_row_capacity = 256;
inline constexpr std::uint64_t indirect_draw_capacity = 64;

// With clusters (compute) and at least the storage buffers per stage the occlusion kernel binds.
bool gpu_culling_available(const SceneShaderConfig& config, const vesk_gpu::Limits& limits);
// One shadow view's slot: its 112-byte block rounded up to the alignment (at least 16).
std::uint64_t shadow_cull_view_stride(std::uint32_t uniform_offset_alignment);

namespace culling_usage {
namespace u = vesk_gpu::c::buffer_usage;
inline constexpr vesk_gpu::c::WGPUFlags uniform = u::Uniform | u::CopyDst;
inline constexpr vesk_gpu::c::WGPUFlags table = u::Storage | u::CopyDst;
inline constexpr vesk_gpu::c::WGPUFlags args = u::Indirect | u::Storage | u::CopyDst | u::CopySrc;
inline constexpr vesk_gpu::c::WGPUFlags rows = u::Storage | u::Vertex | u::CopyDst;
inline constexpr vesk_gpu::c::WGPUFlags shadow_rows = u::Storage | u::Vertex | u::CopyDst | u::CopySrc;
inline constexpr vesk_gpu::c::WGPUFlags shadow_template = u::CopySrc | u::CopyDst;
}  // namespace culling_usage

struct OcclusionCullingObjects {
  BindLayout layout;  // "occlusion-cull"
  vesk_gpu::PipelineLayoutHandle pipeline_layout;
  vesk_gpu::ComputePipelineHandle cull_main;
  vesk_gpu::ComputePipelineHandle rank_main;
  // Per phase (1, 2): the culling block.
  std::array<GrowableBuffer, 2> uniforms{GrowableBuffer{"occlusion-cull", culling_usage::uniform},
                                         GrowableBuffer{"occlusion-cull", culling_usage::uniform}};
  GrowableBuffer candidates{"occlusion-candidates", culling_usage::table};
  GrowableBuffer table{"instance-table", culling_usage::table};
  GrowableBuffer prev_table{"instance-table-prev", culling_usage::table};
  GrowableBuffer skinned_table{"instance-table-skinned", culling_usage::table};
  // Per phase: the indirect arguments and the compacted rows the scene passes draw.
  std::array<GrowableBuffer, 2> args{GrowableBuffer{"occlusion-args", culling_usage::args},
                                     GrowableBuffer{"occlusion-args", culling_usage::args}};
  std::array<GrowableBuffer, 2> rows{GrowableBuffer{"occlusion-rows", culling_usage::rows},
                                     GrowableBuffer{"occlusion-rows", culling_usage::rows}};
  std::array<GrowableBuffer, 2> prev_rows{GrowableBuffer{"occlusion-prev-rows", culling_usage::rows},
                                          GrowableBuffer{"occlusion-prev-rows", culling_usage::rows}};
  std::array<GrowableBuffer, 2> skinned_rows{GrowableBuffer{"occlusion-skinned-rows", culling_usage::rows},
                                             GrowableBuffer{"occlusion-skinned-rows", culling_usage::rows}};
  // Shared with the mapping completions, which outlive no frame but may outlive a moved pass.
  std::shared_ptr<OcclusionCounterPool> counters = std::make_shared<OcclusionCounterPool>();
};

struct ShadowCullingObjects {
  BindLayout layout;  // "shadow-cull"
  vesk_gpu::PipelineLayoutHandle pipeline_layout;
  vesk_gpu::ComputePipelineHandle pipeline;
  std::uint64_t view_stride = 0;
  GrowableBuffer views{"shadow-cull-views", culling_usage::uniform};
  GrowableBuffer candidates{"shadow-cull-candidates", culling_usage::table};
  // The arguments copied into "shadow-cull-args" before each view is culled.
  GrowableBuffer arg_template{"shadow-cull-template", culling_usage::shadow_template};
  GrowableBuffer args{"shadow-cull-args", culling_usage::args};
  GrowableBuffer rows{"shadow-cull-rows", culling_usage::shadow_rows};
  GrowableBuffer skinned_rows{"shadow-cull-skinned", culling_usage::shadow_rows};
};

struct GpuCullingObjects {
  // The device draws indirectly with a first instance (the culling block tells the kernels).
  bool first_instance = false;
  OcclusionCullingObjects occlusion;
  ShadowCullingObjects shadow;
};

// Nothing when culling is unavailable; else "cull_main", "rank_main" and "shadow_cull" built one
// after the other, then the shadow-culling buffers and the occlusion buffers. The device and the
// cache outlive the future.
class GpuCullingBuild {
 public:
  GpuCullingBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                  const vesk_gpu::Limits& limits, const SceneShaderConfig& config);
  std::optional<std::expected<std::optional<GpuCullingObjects>, PipelineError>> poll(const vesk::Waker& waker);

 private:
  void start(std::size_t stage);
  void create_buffers();

  std::shared_ptr<PipelineCache> cache_;
  const vesk_gpu::Device* device_;
  std::uint32_t uniform_alignment_ = 0;
  std::optional<GpuCullingObjects> objects_;
  std::size_t stage_ = 0;  // 0 cull_main, 1 rank_main, 2 shadow_cull, 3 done
  std::optional<ComputeStepBuild> build_;
};
GpuCullingBuild build_gpu_culling(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                  const vesk_gpu::Limits& limits, const SceneShaderConfig& config);

}  // namespace vesk_render
