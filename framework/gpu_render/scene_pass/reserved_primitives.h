#pragma once
// The eight meshes a draw list may name by primitive id instead of uploading one: a cube, a
// sphere, a cylinder, a roof wedge, a cone, a capsule, a windowed facade block and a quad, in
// the mesh's local space with y up. Every closed one but the sphere stands on y = 0, so a unit
// scale places it on the ground. Generated on the CPU once per scene pass, with tangents from the
// render model's tangent generator, and uploaded into the static arena in id order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/math/vector.h"
#include "framework/render/mesh/mesh_data.h"

namespace vesk_render {

inline constexpr std::uint32_t reserved_primitive_first = 1;
inline constexpr std::uint32_t reserved_primitive_last = 8;
// Uploaded meshes are numbered from the bottom of the id range; the reserved ones sit at its top
// so that the two never meet in the arena's maps.
inline constexpr std::uint32_t reserved_primitive_mesh_base = 0xFFFF'FF00u;

// "unit_cube", "unit_sphere", "unit_cylinder", "unit_wedge", "unit_cone", "unit_capsule",
// "unit_windowed_4x3", "unit_quad" for ids 1 to 8; none for other ids.
std::optional<std::string> reserved_primitive_name(std::uint32_t id);

// The primitive's geometry: positions, normals, uv (the second uv equal), 32-bit indices of
// outward counter-clockwise triangles, and generated tangents. None for ids outside 1..8.
std::optional<mesh::MeshGpuData> reserved_primitive_mesh(std::uint32_t id);
// The same, for a caller that only asks for reserved ids: any other id stops the program.
mesh::MeshGpuData reserved_primitive_geometry(std::uint32_t id);

// The parts of the facade block, in the order they are emitted.
enum class FacadePart : std::uint8_t { body, band, mullion, transom, pane, sill, roof };
struct FacadeBox {
  FacadePart part = FacadePart::body;
  vesk_math::Vec3 min;
  vesk_math::Vec3 max;
};
inline constexpr std::uint32_t facade_rows = 4;
inline constexpr std::uint32_t facade_columns = 3;
std::vector<FacadeBox> facade_boxes();

// Primitive id -> the arena's mesh id of that primitive.
using ReservedPrimitiveMeshes = std::map<std::uint32_t, std::uint32_t>;
// Uploads ids 1 to 8 in order into the store's static arena.
ReservedPrimitiveMeshes upload_reserved_primitives(MeshStore& store, const vesk_gpu::Device& device);

}  // namespace vesk_render
