/*
 * Packs mesh vertices into the 32-byte static and 56-byte skinned layouts. Both packers split the
 * normal into a unit direction and a length, then encode the direction and the tangent as
 * octahedral pairs. They differ in the frame word: the static one carries the length and the tile
 * count, the skinned one only the handedness sign.
 */
#include "framework/gpu_render/mesh_store/present_vertex.h"

#include <algorithm>
#include <cmath>

#include "framework/math/binary16.h"

namespace vesk_render {
namespace {

// Goes through an unsigned 16-bit value so that a negative result leaves bits 16-31 clear for the
// caller's OR: -1 becomes -32767, returned as 0x8001.
std::uint32_t present_vertex_snorm16(float v) {
  const auto quantised = static_cast<std::int16_t>(std::round(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
  return static_cast<std::uint16_t>(quantised);
}

std::uint16_t present_vertex_unorm16(float v) {
  return static_cast<std::uint16_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 65535.0f));
}

struct PresentVertexNormal {
  std::array<float, 3> direction;
  float baked;
};

// A length of at most 1e-6, or a non-finite one, gives straight up with full length, so the
// division never meets zero.
PresentVertexNormal present_vertex_split_normal(const std::array<float, 3>& n) {
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (std::isfinite(length) && length > 1e-6f) {
    return {{n[0] / length, n[1] / length, n[2] / length}, std::min(length, 1.0f)};
  }
  return {{0.0f, 1.0f, 0.0f}, 1.0f};
}

}  // namespace

std::uint32_t oct_encode(float x, float y, float z) {
  const float sum = std::abs(x) + std::abs(y) + std::abs(z);
  // The substitute has a sum of 1, so the call recurses only once.
  if (!std::isfinite(sum) || sum < 1e-20f) return oct_encode(0.0f, 1.0f, 0.0f);
  x /= sum;
  y /= sum;
  // Folds the lower half over the diagonals; both results need the unfolded x and y. For example
  // (0, 0, -1) lands on the corner (1, 1).
  if (z < 0.0f) {
    const float folded_x = (1.0f - std::abs(y)) * (x < 0.0f ? -1.0f : 1.0f);
    const float folded_y = (1.0f - std::abs(x)) * (y < 0.0f ? -1.0f : 1.0f);
    x = folded_x;
    y = folded_y;
  }
  return present_vertex_snorm16(x) | (present_vertex_snorm16(y) << 16);
}

std::uint32_t pack_half2(float a, float b) {
  return std::uint32_t{vesk_math::f32_to_binary16(a)} | (std::uint32_t{vesk_math::f32_to_binary16(b)} << 16);
}

PackedVertex pack_static_vertex(const mesh::MeshVertex& vertex) {
  const PresentVertexNormal normal = present_vertex_split_normal(vertex.normal);
  // Kept at 1 or more because zero could not carry the handedness sign. Length 0.5 gives 16384, or
  // -16384 when the tangent's w is negative.
  const auto magnitude =
      static_cast<std::int16_t>(std::max(std::round(std::min(normal.baked, 1.0f) * 32767.0f), 1.0f));
  std::int16_t tiles = 0;
  // A marked vertex never stores 0, which stands for unmarked.
  if (vertex.tile_marker.present == 1) {
    tiles = static_cast<std::int16_t>(std::clamp<std::uint16_t>(vertex.tile_marker.value, 1, 32767));
  }
  return {
      .position = vertex.position,
      .normal = oct_encode(normal.direction[0], normal.direction[1], normal.direction[2]),
      .tangent = oct_encode(vertex.tangent[0], vertex.tangent[1], vertex.tangent[2]),
      .frame = {static_cast<std::int16_t>(vertex.tangent[3] < 0.0f ? -magnitude : magnitude), tiles},
      .uv0 = pack_half2(vertex.uv0[0], vertex.uv0[1]),
      .uv1 = {present_vertex_unorm16(vertex.uv1[0]), present_vertex_unorm16(vertex.uv1[1])},
  };
}

PackedSkinnedVertex pack_skinned_vertex(const mesh::MeshVertex& vertex, const std::array<std::uint16_t, 4>& joints,
                                        const std::array<float, 4>& weights) {
  const PresentVertexNormal normal = present_vertex_split_normal(vertex.normal);
  return {
      .position = vertex.position,
      .normal = oct_encode(normal.direction[0], normal.direction[1], normal.direction[2]),
      .tangent = oct_encode(vertex.tangent[0], vertex.tangent[1], vertex.tangent[2]),
      .frame = {static_cast<std::int16_t>(vertex.tangent[3] < 0.0f ? -32767 : 32767), 0},
      .uv0 = pack_half2(vertex.uv0[0], vertex.uv0[1]),
      .uv1 = {present_vertex_unorm16(vertex.uv1[0]), present_vertex_unorm16(vertex.uv1[1])},
      .joints = joints,
      .weights = weights,
  };
}

}  // namespace vesk_render
