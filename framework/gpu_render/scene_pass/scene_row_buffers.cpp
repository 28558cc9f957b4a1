/*
 * Allocates the GPU storage a scene pass starts with, in two independent calls: one makes the row
 * buffers and joint palettes, the other the mesh store and its reserved primitives. Every row
 * buffer goes through the same exact-size reservation. A joint palette or mesh store that can't be
 * made ends its call with the shared out-of-memory error, so the caller gets a complete set or
 * none.
 */
#include "framework/gpu_render/scene_pass/scene_row_buffers.h"

#include <string>
#include <utility>

namespace vesk_render {
namespace scene_row_buffers_detail {

RenderError scene_rows_out_of_memory() { return RenderError(GpuFault(OutOfMemory{})); }

// A growable buffer made at exactly `size` bytes: its own growth would round the first size up to
// a power of two, so the first reservation is bounded at the size itself.
GrowableBuffer scene_rows_buffer(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits,
                                 std::string_view label, std::uint64_t size) {
  namespace c = vesk_gpu::c;
  GrowableBuffer buffer(label, c::buffer_usage::Vertex | c::buffer_usage::CopyDst);
  // Works on a copy, so the lowered maximum applies to this one reservation and the caller's
  // limits stay as they were. The skinned rows need it: 64 * 80 = 5120 bytes would otherwise round
  // up to 8192. The instance rows, 4096 * 64 = 262144 bytes, are a power of two already.
  vesk_gpu::Limits exact = limits;
  exact.max_buffer_size = size;
  buffer.reserve(device, exact, size);
  return buffer;
}

}  // namespace scene_row_buffers_detail

std::expected<SceneRowBuffers, RenderError> create_scene_row_buffers(const vesk_gpu::Device& device,
                                                                     const vesk_gpu::Limits& limits,
                                                                     bool skin_palette_texture) {
  namespace d = scene_row_buffers_detail;
  GrowableBuffer instance_rows =
      d::scene_rows_buffer(device, limits, "scene-instance-rows", scene_initial_instance_rows * scene_instance_row_size);
  GrowableBuffer skinned_rows =
      d::scene_rows_buffer(device, limits, "scene-skinned-rows", scene_initial_skinned_rows * scene_skinned_row_size);
  auto palette = create_joint_palette(device, skin_palette_texture, "scene-joint-palette");
  if (!palette) return std::unexpected(d::scene_rows_out_of_memory());
  auto prev_palette = create_joint_palette(device, skin_palette_texture, "scene-prev-joint-palette");
  if (!prev_palette) return std::unexpected(d::scene_rows_out_of_memory());
  GrowableBuffer prev_rows =
      d::scene_rows_buffer(device, limits, "scene-prev-rows", scene_initial_instance_rows * scene_instance_row_size);
  return SceneRowBuffers{std::move(instance_rows), std::move(skinned_rows), *std::move(palette),
                         *std::move(prev_palette), std::move(prev_rows)};
}

std::expected<SceneMeshes, RenderError> create_scene_meshes(const vesk_gpu::Device& device, bool keep_local_indices) {
  auto store = MeshStore::create(device, keep_local_indices);
  if (!store) return std::unexpected(scene_row_buffers_detail::scene_rows_out_of_memory());
  // Upload while `store` still holds the arena: the return below moves it out.
  ReservedPrimitiveMeshes primitives = upload_reserved_primitives(*store, device);
  return SceneMeshes{*std::move(store), std::move(primitives)};
}

}  // namespace vesk_render
