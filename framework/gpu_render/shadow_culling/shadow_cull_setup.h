#pragma once
// The per-frame set-up of GPU shadow culling: one candidate list for every shadow view (never a
// per-view visible list), the argument template each view's dispatch starts from, and one
// `View` block per shadow view. The CPU part is a pure function of the frame's batches and
// shadow-cull rows so that it can be checked without a device; `prepare_shadow_culling` uploads
// it and hands the shadow pass its `ShadowCullState`.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_culling/cull_records.h"
#include "framework/gpu_render/gpu_culling/culling_tables.h"
#include "framework/gpu_render/scene_draws/gpu_table/gpu_draw_table.h"
#include "framework/gpu_render/scene_draws/shadow_batches.h"
#include "framework/gpu_render/shadows/shadow_view_draws.h"
#include "framework/math/spatial.h"

namespace vesk_render {

struct ShadowCullInputs {
  std::span<const BatchRow> batches = {};  // the frame's batches, in their final order
  std::span<const CullBatchMesh> meshes = {};  // one per batch
  std::span<const ShadowCullRow> rows = {};
  std::span<const vesk_math::FrustumPlanes> planes = {};  // one per shadow view, inward normals
  std::uint64_t view_stride = 0;  // at least 112
  bool first_instance = false;
};

struct ShadowCullSetup {
  // Batch index -> shadow batch index (meaningful for kind-4 batches only).
  std::vector<std::uint32_t> remap;
  std::vector<std::uint32_t> shadow_batches;  // the kind-4 batch indices, in batch order
  std::vector<std::byte> candidates;          // 32 bytes each
  std::vector<IndirectDrawArgs> arg_template;  // one per shadow batch
  std::vector<std::byte> views;               // stride x max(view count, 1), zeroed past the blocks
  std::uint32_t candidate_count = 0;
  std::uint32_t view_count = 0;
};

// A row's batch past the batch list is a fault of the draw preparation and stops the program.
ShadowCullSetup build_shadow_cull_setup(const ShadowCullInputs& inputs);

// The output rows the shadow batches need: the summed counts of the static and the skinned ones.
std::array<std::uint32_t, 2> shadow_output_rows(std::span<const BatchRow> batches);

// Uploads the set-up into the shadow-culling buffers, reserves the working arguments and output
// rows, remakes the "shadow-cull" group over the camera's instance tables and fills `state` for
// the shadow pass. The bytes the candidate upload wrote.
std::uint64_t prepare_shadow_culling(ShadowCullingObjects& objects, ShadowCullState& state,
                                     const vesk_gpu::Device& device, const ShadowCullInputs& inputs,
                                     const vesk_gpu::BufferHandle& table_rows,
                                     const vesk_gpu::BufferHandle& skinned_table);

}  // namespace vesk_render
