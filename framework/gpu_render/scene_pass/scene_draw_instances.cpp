/*
 * Turns row numbers into byte ranges of the instance buffer and records them, with a view's bind
 * groups, into the sink the caller passes. The functions keep no state of their own, so the
 * pipeline, group 1 and the mesh's other buffers must be set by the caller.
 */
#include "framework/gpu_render/scene_pass/scene_draw_instances.h"

#include <string>

#include "framework/base/fatal.h"

namespace vesk_render {

void bind_view_groups(DrawSink& sink, const ViewGroups& groups, std::uint32_t view_offset) {
  if (groups.albedo == nullptr || !*groups.albedo) vesk::fatal("ScenePass::bind_albedo runs at presenter creation");
  const std::uint32_t offsets[] = {view_offset};
  sink.set_bind_group(0, *groups.albedo, offsets);
  // Lights and environment may be absent, in which case an empty handle is passed on; only the
  // albedo group is required.
  sink.set_bind_group(2, groups.lights != nullptr ? *groups.lights : vesk_gpu::BindGroupHandle{}, {});
  sink.set_bind_group(3, groups.environment != nullptr ? *groups.environment : vesk_gpu::BindGroupHandle{}, {});
}

void draw_mesh_instances(DrawSink& sink, const InstanceRows& rows, const MeshLocation& location,
                         std::uint32_t first_row, std::uint32_t row_count, bool skinned) {
  if (row_count == 0) return;
  const std::uint64_t stride = skinned ? skinned_instance_stride : static_instance_stride;
  // The 64-bit stride widens the product, so large row numbers don't wrap. Skinned rows 3 and 4
  // start at 3 * 80 = 240 and take 160 bytes, so the buffer must hold at least 400.
  const std::uint64_t offset = first_row * stride;
  const std::uint64_t size = row_count * stride;
  if (rows.buffer == nullptr || offset + size > rows.size) {
    vesk::fatal("draw_mesh_instances: instance rows [" + std::to_string(first_row) + ", " +
                std::to_string(first_row + std::uint64_t{row_count}) + ") lie beyond the " +
                std::to_string(rows.size) + "-byte instance buffer; the draw preparation sizes it for every batch");
  }
  sink.set_vertex_buffer(1, *rows.buffer, offset, size);
  const std::int32_t base_vertex = location.indices_rebased ? 0 : static_cast<std::int32_t>(location.base_vertex);
  sink.draw_indexed({location.first_index, location.first_index + location.index_count}, base_vertex,
                    {0, row_count});
}

}  // namespace vesk_render
