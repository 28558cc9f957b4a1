#pragma once
// Shadow views draw the same persistent instance table as the camera, culled on the GPU against
// each view's frustum: the CPU supplies one candidate list for all shadow views, never a per-view
// visible list or per-view rows, and a frustum-only kernel dispatched once per view compacts the
// rows of that view and counts its indirect draws.
#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/scene_pass/compute_step_build.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"

namespace vesk_render {

inline constexpr std::uint64_t shadow_cull_view_size = 112;
inline constexpr std::uint64_t shadow_cull_candidate_size = 32;
inline constexpr std::uint32_t shadow_cull_workgroup = 64;

// Entry point `shadow_cull`, one invocation per candidate: group 0 `view` (six inward planes and
// the candidate count; a dynamic offset picks the view), `candidates` (sphere; batch, table slot,
// the batch's first output row, skinned), `table`, `skinned_table`, `args`, `rows`,
// `skinned_rows`.
std::string_view shadow_cull_shader_source();
// Compute: 0 uniform with a dynamic offset, at least 112 bytes; 1, 2 and 3 read-only storage;
// 4, 5 and 6 read-write storage.
LayoutEntries shadow_cull_layout_entries();

// Compute pipeline "shadow-cull" under the pipeline layout, through the cache.
ComputeStepBuild build_shadow_cull_pipeline(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                            vesk_gpu::PipelineLayoutHandle layout);

}  // namespace vesk_render
