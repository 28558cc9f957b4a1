#pragma once
// The scene pass's per-instance rows and joint palettes, made just before its meshes, and the
// mesh arena with the reserved primitives in it. The row buffers are growable: each keeps its
// label and usage, so a larger replacement is made the same way.
#include <cstdint>
#include <expected>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/gpu_render/scene_pass/reserved_primitives.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::uint64_t scene_instance_row_size = 64;
inline constexpr std::uint64_t scene_skinned_row_size = 80;
inline constexpr std::uint64_t scene_initial_instance_rows = 4096;
inline constexpr std::uint64_t scene_initial_skinned_rows = 64;

struct SceneRowBuffers {
  GrowableBuffer instance_rows;  // "scene-instance-rows", 4096 rows of 64 bytes
  GrowableBuffer skinned_rows;   // "scene-skinned-rows", 64 rows of 80 bytes
  JointPalette joint_palette;       // "scene-joint-palette"
  JointPalette prev_joint_palette;  // "scene-prev-joint-palette"
  GrowableBuffer prev_rows;      // "scene-prev-rows", as many bytes as the instance rows
};

// In this order: the instance rows, the skinned rows, the two palettes (textures with
// `skin_palette_texture`, else storage buffers), the previous rows.
std::expected<SceneRowBuffers, RenderError> create_scene_row_buffers(const vesk_gpu::Device& device,
                                                                     const vesk_gpu::Limits& limits,
                                                                     bool skin_palette_texture);

struct SceneMeshes {
  MeshStore store;
  ReservedPrimitiveMeshes primitives;
};
// The mesh arena at its initial capacities, then the eight reserved primitives uploaded into it.
std::expected<SceneMeshes, RenderError> create_scene_meshes(const vesk_gpu::Device& device, bool keep_local_indices);

}  // namespace vesk_render
