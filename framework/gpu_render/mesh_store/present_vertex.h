#pragma once
// The packed vertex formats of the scene meshes and their encoders; the scene shaders decode
// them with the WGSL module vesk::vertex_pack. Static vertices take 32 bytes instead of the
// source's 60: octahedral normal and tangent, half-float UV0, unorm16 UV1.
#include <array>
#include <cstdint>
#include <type_traits>

#include "framework/render/mesh/mesh_data.h"

namespace vesk_render {

// The octahedral snorm16 pair of a direction (any length), x in bits 0-15, y in 16-31; a zero
// or non-finite direction encodes (0, 1, 0).
std::uint32_t oct_encode(float x, float y, float z);
// Two binary16 values, `a` in bits 0-15.
std::uint32_t pack_half2(float a, float b);

struct PackedVertex {
  std::array<float, 3> position{};
  std::uint32_t normal = 0;   // oct_encode of the unit normal
  std::uint32_t tangent = 0;  // oct_encode of the tangent direction
  // x: the baked normal length (snorm16, at least 1), negative for a left-handed tangent frame;
  // y: the atlas tiles per side of a tile-marked vertex, else 0.
  std::array<std::int16_t, 2> frame{};
  std::uint32_t uv0 = 0;  // pack_half2
  std::array<std::uint16_t, 2> uv1{};
};
static_assert(sizeof(PackedVertex) == 32 && std::is_trivially_copyable_v<PackedVertex>);

struct PackedSkinnedVertex {
  std::array<float, 3> position{};
  std::uint32_t normal = 0;
  std::uint32_t tangent = 0;
  std::array<std::int16_t, 2> frame{};  // ±32767 by the handedness, 0: no baked length, no tiles
  std::uint32_t uv0 = 0;
  std::array<std::uint16_t, 2> uv1{};
  std::array<std::uint16_t, 4> joints{};
  std::array<float, 4> weights{};
};
static_assert(sizeof(PackedSkinnedVertex) == 56 && std::is_trivially_copyable_v<PackedSkinnedVertex>);

// A voxel mesh stores its face shade and corner occlusion in the normal's length: the direction
// is packed on its own and the length, capped at 1, goes into the frame word.
PackedVertex pack_static_vertex(const mesh::MeshVertex& vertex);
PackedSkinnedVertex pack_skinned_vertex(const mesh::MeshVertex& vertex, const std::array<std::uint16_t, 4>& joints,
                                        const std::array<float, 4>& weights);

}  // namespace vesk_render
