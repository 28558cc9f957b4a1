/*
 * Turns the static or skinned half of the mesh store into calls on a draw sink, skipping index
 * rebinds the caller's tracked format shows are redundant.
 */
#include "framework/gpu_render/scene_pass/arena_binding.h"

namespace vesk_render {

void bind_arena_vertex_buffers(MeshStore& store, DrawSink& sink, bool skinned) {
  MeshArenaGroup& group = skinned ? store.skinned_group() : store.static_group();
  sink.set_vertex_buffer(0, group.vertices.buffer(), 0, vesk_gpu::c::WGPU_WHOLE_SIZE);
  sink.set_vertex_buffer(3, group.colors.buffer(), 0, vesk_gpu::c::WGPU_WHOLE_SIZE);
}

void bind_arena_index_buffer(MeshStore& store, DrawSink& sink, std::uint8_t format, std::uint8_t& current) {
  // A pass that starts `current` at none always binds on its first u16 or u32 request. Any other
  // value falls to the 16-bit branch below, so callers pass only those two.
  if (format == current) return;
  if (format == arena_index_format::u32) {
    sink.set_index_buffer(store.indices_u32().buffer(), vesk_gpu::c::WGPUIndexFormat::Uint32, 0,
                          vesk_gpu::c::WGPU_WHOLE_SIZE);
  } else {
    sink.set_index_buffer(store.indices_u16().buffer(), vesk_gpu::c::WGPUIndexFormat::Uint16, 0,
                          vesk_gpu::c::WGPU_WHOLE_SIZE);
  }
  current = format;
}

std::expected<void, std::string> set_vertex_buffer_checked(DrawSink& sink, std::uint32_t slot,
                                                           const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                                                           std::uint64_t size) {
  // Tested before the sink is touched, so a refused slice leaves the slot's earlier binding in
  // place.
  if (size == 0) return std::unexpected(std::string("buffer slice can not be empty"));
  sink.set_vertex_buffer(slot, buffer, offset, size);
  return {};
}

}  // namespace vesk_render
