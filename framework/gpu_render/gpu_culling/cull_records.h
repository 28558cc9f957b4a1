#pragma once
// Records shared by the occlusion-culling and the shadow-culling set-ups: the indexed indirect
// draw record both kernels fill, and a batch's mesh as the store has it this frame.
#include <cstdint>
#include <optional>

#include "framework/gpu_render/mesh_store/mesh_arena.h"

namespace vesk_render {

// 20 bytes, the indexed indirect layout.
struct IndirectDrawArgs {
  std::uint32_t index_count = 0;
  std::uint32_t instance_count = 0;
  std::uint32_t first_index = 0;
  std::int32_t base_vertex = 0;
  std::uint32_t first_instance = 0;
  friend bool operator==(const IndirectDrawArgs&, const IndirectDrawArgs&) = default;
};
static_assert(sizeof(IndirectDrawArgs) == 20);

// Without a location the batch keeps its index (candidates name batches by position) but draws
// nothing: its record has no indices.
struct CullBatchMesh {
  std::optional<MeshLocation> location;
  bool morph = false;
};

// The batch's record with no instances: its mesh's indices (base vertex 0 when the indices were
// rebased at upload) and `first_instance`; all zero without a location.
IndirectDrawArgs batch_draw_args(const CullBatchMesh& mesh, std::uint32_t first_instance);

}  // namespace vesk_render
