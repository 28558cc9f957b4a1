#pragma once
// Binding the mesh arena while the scene and shadow passes draw, through the draw interface (so
// the same binding goes into a pass or a render bundle). Every draw reads the arena's
// whole buffers, so binding them once per pass (and the index buffer once per format change)
// is all the draws need.
#include <cstdint>
#include <expected>
#include <string>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"

namespace vesk_render {

// The index format a pass has bound: 16-bit, 32-bit, or none yet (each render pass starts at none).
namespace arena_index_format {
inline constexpr std::uint8_t u16 = 0;
inline constexpr std::uint8_t u32 = 1;
inline constexpr std::uint8_t none = 2;
}  // namespace arena_index_format

// The skinned or static arena's vertices at slot 0 and its vertex colours at slot 3, whole.
void bind_arena_vertex_buffers(MeshStore& store, DrawSink& sink, bool skinned);

// Binds the whole index buffer of `format` unless the sink already has it bound; `current` is
// the sink's bound format, updated here.
void bind_arena_index_buffer(MeshStore& store, DrawSink& sink, std::uint8_t format, std::uint8_t& current);

// Sets a vertex buffer slot from a slice; an empty slice is refused with "buffer slice can not be
// empty" and binds nothing.
std::expected<void, std::string> set_vertex_buffer_checked(DrawSink& sink, std::uint32_t slot,
                                                           const vesk_gpu::BufferHandle& buffer, std::uint64_t offset,
                                                           std::uint64_t size);

}  // namespace vesk_render
