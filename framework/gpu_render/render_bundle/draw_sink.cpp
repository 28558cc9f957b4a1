/*
 * Issues a multi-draw as one call where the pass supports it, and otherwise walks the records in
 * order with one indirect draw each, so a count of 0 draws nothing there.
 */
#include "framework/gpu_render/render_bundle/draw_sink.h"

namespace vesk_render {

void RenderPassSink::multi_draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset,
                                                 std::uint32_t count) {
  if (pass_.multi_draw_indirect()) {
    // Refused only without the feature, which was just checked.
    (void)pass_.multi_draw_indexed_indirect(arguments, offset, count);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    pass_.draw_indexed_indirect(arguments, offset + vesk_gpu::indexed_indirect_record_bytes * i);
  }
}

}  // namespace vesk_render
