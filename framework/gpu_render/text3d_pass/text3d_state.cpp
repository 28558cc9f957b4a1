/*
 * Moves atlas uploads into the text state and replays the prepared items into a render pass,
 * relying on prepare_text3d having filled the items and the instance buffer first.
 */
#include "framework/gpu_render/text3d_pass/text3d_state.h"

#include <utility>

namespace vesk_render {

void hand_over_text3d_atlas(Text3dState& state, std::uint32_t key, Text3dAtlasUpload upload) {
  if (key == 0 || state.atlases.contains(key)) return;
  // A second hand-over before the first draw replaces the earlier one.
  state.pending_atlases.insert_or_assign(key, std::move(upload));
}

void draw_text3d(const Text3dState& state, vesk_gpu::RenderPass& pass) {
  if (!state.pipelines || state.items.empty()) return;
  for (const Text3dDrawItem& item : state.items) {
    pass.set_pipeline(item.pipe == Text3dPipe::msdf ? state.pipelines->msdf : state.pipelines->bitmap);
    pass.set_bind_group(0, item.group);
    // Binding the item's own slice lets its draw count instances from 0; first = 64 starts at byte
    // 6144.
    pass.set_vertex_buffer(0, state.instances, std::uint64_t{item.first} * text3d_row_size,
                           std::uint64_t{item.count} * text3d_row_size);
    pass.draw(4, item.count);
  }
}

}  // namespace vesk_render
