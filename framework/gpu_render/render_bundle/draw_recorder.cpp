/*
 * Stores draw operations as a list of variant commands and later issues them, in the same order,
 * to a render bundle encoder. The sink methods only append, so nothing reaches the GPU library
 * until replay. State changes and draws share one list because each draw depends on the pipeline,
 * groups and buffers set before it.
 */
#include "framework/gpu_render/render_bundle/draw_recorder.h"

#include "framework/base/overloaded.h"

namespace vesk_render {

void DrawRecorder::set_pipeline(const vesk_gpu::RenderPipelineHandle& pipeline) {
  commands_.emplace_back(draw_command::SetPipeline{pipeline});
}

// The offsets are copied into a vector because the span only borrows the caller's array, which may
// be gone by the time of the replay.
void DrawRecorder::set_bind_group(std::uint32_t index, const vesk_gpu::BindGroupHandle& group,
                                  std::span<const std::uint32_t> dynamic_offsets) {
  commands_.emplace_back(draw_command::SetBindGroup{
      index, group, std::vector<std::uint32_t>(dynamic_offsets.begin(), dynamic_offsets.end())});
}

void DrawRecorder::set_vertex_buffer(std::uint32_t slot, const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                                     std::uint64_t size) {
  commands_.emplace_back(draw_command::SetVertexBuffer{slot, buffer, offset, size});
}

void DrawRecorder::set_index_buffer(const vesk_gpu::BufferHandle& buffer, vesk_gpu::c::WGPUIndexFormat format,
                                    std::uint64_t offset, std::uint64_t size) {
  commands_.emplace_back(draw_command::SetIndexBuffer{buffer, format, offset, size});
}

void DrawRecorder::draw_indexed(IndexRange indices, std::int32_t base_vertex, IndexRange instances) {
  commands_.emplace_back(draw_command::DrawIndexed{indices, base_vertex, instances});
}

void DrawRecorder::draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset) {
  commands_.emplace_back(draw_command::DrawIndexedIndirect{arguments, offset});
}

// With 20-byte records, an offset of 100 and a count of 3 become indirect draws at 100, 120 and
// 140. A count of 0 adds nothing.
void DrawRecorder::multi_draw_indexed_indirect(const vesk_gpu::BufferHandle& arguments, std::uint64_t offset,
                                               std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    draw_indexed_indirect(arguments, offset + vesk_gpu::indexed_indirect_record_bytes * i);
  }
}

// Leaves the list untouched, so it can be replayed again. The visit must handle every alternative
// of Command: a new command type without a matching lambda does not compile.
void DrawRecorder::replay(vesk_gpu::RenderBundleEncoder& encoder) const {
  for (const draw_command::Command& command : commands_) {
    std::visit(vesk::Overloaded{
                   [&](const draw_command::SetPipeline& c) { encoder.set_pipeline(c.pipeline); },
                   [&](const draw_command::SetBindGroup& c) {
                     encoder.set_bind_group(c.index, c.group, c.dynamic_offsets);
                   },
                   [&](const draw_command::SetVertexBuffer& c) {
                     encoder.set_vertex_buffer(c.slot, c.buffer, c.offset, c.size);
                   },
                   [&](const draw_command::SetIndexBuffer& c) {
                     encoder.set_index_buffer(c.buffer, c.format, c.offset, c.size);
                   },
                   [&](const draw_command::DrawIndexed& c) {
                     // The encoder takes both counts first, then the first index, base vertex and
                     // first instance, so the two ranges are split up here.
                     encoder.draw_indexed(c.indices.count(), c.instances.count(), c.indices.start, c.base_vertex,
                                          c.instances.start);
                   },
                   [&](const draw_command::DrawIndexedIndirect& c) {
                     encoder.draw_indexed_indirect(c.arguments, c.offset);
                   },
               },
               command);
  }
}

}  // namespace vesk_render
