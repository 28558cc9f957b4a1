#pragma once
// GPU culling of the frame camera's instance table: one WGSL program with two entry points.
// `cull_main` runs once per phase of two-phase occlusion culling (phase 1 against last frame's
// depth pyramid, phase 2 for what phase 1 rejected, against this frame's) and orders the sorted
// sets by depth; `rank_main` runs after phase 1 and turns the sorted sets' depth keys into draws.
// Both write indexed indirect draw arguments and compacted instance rows that the scene passes
// draw. The buffers are culling_tables.h's; the dispatches are per-frame work.
#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/compute_step_build.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"

namespace vesk_render {

// Record sizes shared by the kernels and the CPU side that fills their buffers.
inline constexpr std::uint64_t cull_candidate_size = 48;
inline constexpr std::uint64_t instance_row_size = 64;
inline constexpr std::uint64_t previous_model_size = 64;
inline constexpr std::uint64_t skinned_row_size = 80;
inline constexpr std::uint64_t indirect_draw_size = 20;
inline constexpr std::uint64_t cull_uniform_size = 288;
inline constexpr std::uint32_t cull_workgroup = 64;
// The depth key of a sorted candidate outside the frustum: never drawn.
inline constexpr std::uint32_t cull_key_none = 0xffffffffu;

// The kernels bind this many storage buffers in the compute stage.
inline constexpr std::uint32_t occlusion_cull_storage_buffers = 8;

// Group 0: 0 `cull` (uniform), 1 `candidates`, 2 `args`, 3 `table`, 4 `prev_table`, 5 `out_rows`,
// 6 `out_prev`, 7 `pyramid` (nearest and farthest depth in r and g), 8 `skinned_table`,
// 9 `out_skinned`.
std::string_view occlusion_cull_shader_source();
// Compute: 0 uniform of at least 288 bytes; 1, 2, 5, 6 and 9 read-write storage; 3, 4 and 8
// read-only storage; 7 an unfilterable 2D float texture.
LayoutEntries occlusion_cull_layout_entries();

// Float order mapped onto unsigned order: ~bits for a set sign bit, else bits | 0x80000000. The
// kernels key the sorted sets' depths with it.
std::uint32_t cull_order_key(float value);

// Compute pipeline "occlusion-cull" of `entry_point` (`cull_main` or `rank_main`) under the
// pipeline layout, through the cache. The device and cache outlive the future.
ComputeStepBuild build_culling_pipeline(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                        vesk_gpu::PipelineLayoutHandle layout, std::string_view entry_point);

}  // namespace vesk_render
