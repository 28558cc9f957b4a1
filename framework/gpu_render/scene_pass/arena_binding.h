#pragma once
// Binding the mesh arena while the scene and shadow passes draw. Every draw reads the arena's
// whole buffers, so binding them once per pass (and the index buffer once per format change)
// is all the draws need.
#include <cstdint>
#include <expected>
#include <string>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"

namespace vesk_render {

// The index format a pass has bound: 16-bit, 32-bit, or none yet (each render pass starts at none).
namespace arena_index_format {
inline constexpr std::uint8_t u16 = 0;
inline constexpr std::uint8_t u32 = 1;
inline constexpr std::uint8_t none = 2;
}  // namespace arena_index_format

// Anything the arena binding records into: a render pass, or a test's recorder.
template <class Pass>
concept ArenaBindTarget = requires(Pass& pass, const vesk_gpu::BufferHandle& buffer, vesk_gpu::c::WGPUIndexFormat format) {
  pass.set_vertex_buffer(0u, buffer, std::uint64_t{0}, std::uint64_t{0});
  pass.set_index_buffer(buffer, format, std::uint64_t{0}, std::uint64_t{0});
};

// The skinned or static arena's vertices at slot 0 and its vertex colours at slot 3, whole.
template <ArenaBindTarget Pass>
void bind_arena_vertex_buffers(MeshStore& store, Pass& pass, bool skinned) {
  MeshArenaGroup& group = skinned ? store.skinned_group() : store.static_group();
  pass.set_vertex_buffer(0, group.vertices.buffer(), 0, vesk_gpu::c::WGPU_WHOLE_SIZE);
  pass.set_vertex_buffer(3, group.colors.buffer(), 0, vesk_gpu::c::WGPU_WHOLE_SIZE);
}

// Binds the whole index buffer of `format` unless the pass already has it bound; `current` is
// the pass's bound format, updated here.
template <ArenaBindTarget Pass>
void bind_arena_index_buffer(MeshStore& store, Pass& pass, std::uint8_t format, std::uint8_t& current) {
  if (format == current) return;
  if (format == arena_index_format::u32) {
    pass.set_index_buffer(store.indices_u32().buffer(), vesk_gpu::c::WGPUIndexFormat::Uint32, 0,
                          vesk_gpu::c::WGPU_WHOLE_SIZE);
  } else {
    pass.set_index_buffer(store.indices_u16().buffer(), vesk_gpu::c::WGPUIndexFormat::Uint16, 0,
                          vesk_gpu::c::WGPU_WHOLE_SIZE);
  }
  current = format;
}

// Sets a vertex buffer slot from a slice; an empty slice is refused with "buffer slice can not be
// empty" and binds nothing.
template <ArenaBindTarget Pass>
std::expected<void, std::string> set_vertex_buffer_checked(Pass& pass, std::uint32_t slot,
                                                           const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                                                           std::uint64_t size) {
  if (size == 0) return std::unexpected(std::string("buffer slice can not be empty"));
  pass.set_vertex_buffer(slot, buffer, offset, size);
  return {};
}

}  // namespace vesk_render
