#pragma once
// The two steps every scene list recorder shares, written against the draw interface: binding a
// view's groups (frame block slot, lights, environment) and drawing one mesh's instance rows.
// Instance rows are addressed through the slot-1 buffer offset, so every draw starts at instance
// 0 and the rows need no first-instance support.
#include <cstdint>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/mesh_store/mesh_arena.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"

namespace vesk_render {

// Bytes per instance row: `GpuInstance` for static draws, with the 16-byte palette vector for
// skinned ones.
inline constexpr std::uint64_t static_instance_stride = 64;
inline constexpr std::uint64_t skinned_instance_stride = 80;

// A view's frame block slot: the main view at 0, camera layer i (from 0) at (i + 1) × stride.
constexpr std::uint32_t main_view_offset = 0;
constexpr std::uint32_t layer_view_offset(std::uint32_t layer_index, std::uint32_t view_stride) {
  return (layer_index + 1) * view_stride;
}

// The groups of one view: the albedo group (group 0, one dynamic offset: the view's slot of the
// frame buffer; made at presenter creation, so null only before it), the view's lights (group 2)
// and the environment (group 3).
struct ViewGroups {
  const vesk_gpu::BindGroupHandle* albedo = nullptr;
  const vesk_gpu::BindGroupHandle* lights = nullptr;
  const vesk_gpu::BindGroupHandle* environment = nullptr;
};

// Sets groups 0, 2 and 3. A missing albedo group stops the program.
void bind_view_groups(DrawSink& sink, const ViewGroups& groups, std::uint32_t view_offset);

// The buffer a list's instance rows were uploaded to, and its size in bytes.
struct InstanceRows {
  const vesk_gpu::BufferHandle* buffer = nullptr;
  std::uint64_t size = 0;
};

// Binds rows [first, first + count) of the static (64-byte) or skinned (80-byte) rows at slot 1
// and draws the mesh's indices over instances [0, count), with base vertex 0 when the mesh's
// indices were rebased at upload and its base vertex otherwise. A slice past the buffer's end is
// a programming error (the draw preparation sized the buffer) and stops the program; a draw of
// no rows draws nothing.
void draw_mesh_instances(DrawSink& sink, const InstanceRows& rows, const MeshLocation& location,
                         std::uint32_t first_row, std::uint32_t row_count, bool skinned);

}  // namespace vesk_render
