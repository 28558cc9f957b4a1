#pragma once
// What one shadow view records: its shadow-culling dispatch (when the GPU culls the casters) and
// its draws through the draw interface: the GPU-culled batches as indirect draws, then the CPU
// caster lists of the view. Written over explicit inputs, so the shadow pass hands in the scene
// pass's buffers, groups and lookups.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/mesh_store/mesh_arena.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/scene_draws/batching.h"
#include "framework/gpu_render/scene_pass/scene_draw_instances.h"

namespace vesk_render {

inline constexpr std::uint64_t shadow_indirect_record_bytes = 20;

// One culled batch, one indirect record.
struct ShadowCullBatch {
  std::uint32_t mesh = 0;
  std::uint32_t features = 0;
  bool index_u32 = false;
  std::uint32_t first_row = 0;  // in the compacted rows
  bool skinned = false;
};

// The GPU shadow culling of a frame, as the shadow pass reads it.
struct ShadowCullState {
  std::uint32_t candidate_count = 0;  // 0 disables the dispatch and the culled draws
  std::uint32_t view_count = 0;
  vesk_gpu::BindGroupHandle views_group;  // one dynamic offset per view
  std::uint32_t view_stride = 0;
  vesk_gpu::ComputePipelineHandle pipeline;
  std::vector<ShadowCullBatch> batches;
  vesk_gpu::BufferHandle argument_template;  // the records in their reset state
  vesk_gpu::BufferHandle arguments;
  vesk_gpu::BufferHandle static_rows;   // 64 bytes a row
  vesk_gpu::BufferHandle skinned_rows;  // 80 bytes a row
  bool first_instance = false;          // indirect draws honour the first instance
};

// ceil(candidates / 64).
std::uint32_t shadow_cull_workgroups(std::uint32_t candidates);

// Resets the indirect records from the template, then one compute pass over the candidates for
// `view`. Nothing without candidates, for a view past the view count, or without the group.
// True when it recorded.
bool dispatch_shadow_cull(const ShadowCullState& state, vesk_gpu::CommandEncoder& encoder, std::uint32_t view);

// A CPU caster list and each view's [start, end) of it.
struct ShadowCasters {
  std::span<const DrawRange> draws;
  std::span<const IndexRange> views;
};
// The entries of `view`'s range; empty for a view without a range. A range past the list (or
// reversed) is a fault of the draw preparation and stops the program.
std::span<const DrawRange> caster_slice(const ShadowCasters& casters, std::uint32_t view);

// One mesh kind's buffers: static 0, skinned 1.
struct ShadowMeshKind {
  vesk_gpu::BufferHandle vertices;
  vesk_gpu::BufferHandle colours;  // may be empty
  InstanceRows rows;               // the CPU casters' instance rows
  vesk_gpu::BindGroupHandle shadow_group1;  // the shadow member of the kind's default group-1 set
};

struct ShadowDrawSources {
  const vesk_gpu::BindGroupHandle* group0 = nullptr;       // the shadow pass's group 0
  const vesk_gpu::BindGroupHandle* shadow_view = nullptr;  // "scene-shadow-view"
  std::uint32_t shadow_view_stride = 0;
  const ShadowCullState* culling = nullptr;
  std::array<ShadowMeshKind, 2> kinds;
  vesk_gpu::BufferHandle indices_u16;
  vesk_gpu::BufferHandle indices_u32;
  // The shadow member of each morph record's group-1 set, by mesh id.
  const std::unordered_map<std::uint32_t, vesk_gpu::BindGroupHandle>* morph_shadow_groups = nullptr;
  const std::unordered_set<std::uint32_t>* colour_meshes = nullptr;
  std::function<std::optional<MeshLocation>(std::uint32_t mesh, bool skinned)> locate;
  // (skinned | morph << 8 | colours << 16, feature bits) → the shadow pipeline.
  std::function<std::optional<vesk_gpu::RenderPipelineHandle>(std::uint32_t kind_bits, std::uint32_t features)>
      pipeline;
};

// Groups 0 and 2, then the culled batches, then the static and skinned casters of `view`.
void draw_shadow_view(DrawSink& sink, const ShadowDrawSources& sources, const ShadowCasters& statics,
                      const ShadowCasters& skinned, std::uint32_t view);

}  // namespace vesk_render
