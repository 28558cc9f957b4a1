#pragma once
// The interleaved, GPU-ready mesh that picking, the glTF spawn, world cells and the renderer read.
// Plain data here, below every component that fills or draws it, so that a world cell can carry
// its meshes without the asset library depending on the render model; the conversions from CPU
// meshes and the tangent generation live with the render model.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/base/type_identity.h"

namespace vesk_assets::mesh {

// The voxel path's atlas marker: when present, the vertex's UVs tag one atlas tile and `value` is
// the number of atlas tiles per side. It fills the vertex's last four-byte slot as two u16 words,
// the presence flag (0 absent, 1 present) first.
struct TileMarker {
  std::uint16_t present = 0;
  std::uint16_t value = 0;
  bool operator==(const TileMarker&) const = default;
};

// One vertex: fifteen four-byte slots, the order the vertex shaders read them in.
struct MeshVertex {
  std::array<float, 3> position{};
  std::array<float, 3> normal{0.0f, 1.0f, 0.0f};
  std::array<float, 2> uv0{};
  std::array<float, 4> tangent{1.0f, 0.0f, 0.0f, 1.0f};  // w is the handedness, ±1
  std::array<float, 2> uv1{};
  TileMarker tile_marker;
  bool operator==(const MeshVertex&) const = default;
};
static_assert(sizeof(MeshVertex) == 60 && alignof(MeshVertex) == 4 && std::is_trivially_copyable_v<MeshVertex>,
              "vertices are uploaded as they lie in memory, 60 bytes each");

struct MeshGpuData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // a triangle list; empty for a non-indexed mesh
  std::optional<std::string> name;
  // One sRGB RGBA8 colour per entry, red in the low byte and alpha in the high byte.
  std::optional<std::vector<std::uint32_t>> colors;
  bool operator==(const MeshGpuData&) const = default;
};

}  // namespace vesk_assets::mesh

// Registries and messages name these by the render model's paths, where the rest of the engine
// knows them.
template <>
struct vesk::TypeName<vesk_assets::mesh::MeshGpuData> : vesk::NamedAs<"vesk_render::mesh::MeshGpuData"> {};
template <>
struct vesk::TypeName<vesk_assets::mesh::MeshVertex> : vesk::NamedAs<"vesk_render::mesh::MeshVertex"> {};
