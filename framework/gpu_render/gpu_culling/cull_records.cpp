/*
 * Turns a batch's mesh location into its indirect draw record, with zero instances.
 */
#include "framework/gpu_render/gpu_culling/cull_records.h"

namespace vesk_render {

IndirectDrawArgs batch_draw_args(const CullBatchMesh& mesh, std::uint32_t first_instance) {
  if (!mesh.location) return {};
  const MeshLocation& at = *mesh.location;
  // Rebased indices already include the base vertex; adding it again would fetch the wrong
  // vertices.
  return IndirectDrawArgs{.index_count = at.index_count,
                          .instance_count = 0,
                          .first_index = at.first_index,
                          .base_vertex = at.indices_rebased ? 0 : static_cast<std::int32_t>(at.base_vertex),
                          .first_instance = first_instance};
}

}  // namespace vesk_render
