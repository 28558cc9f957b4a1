#pragma once
// Decoding of the packed model file's 32-byte vertices and its index bytes.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf::packed_model {

inline constexpr std::size_t kPackedVertexSize = 32;

// A unit vector from its octahedral pair (each component / 32767, no clamping; the lower
// hemisphere folded back over the diagonals). Normals and tangent directions use it.
model::Float3 decode_octahedral_normal(std::int16_t first, std::int16_t second);

// `bytes` as consecutive little-endian values of 2 bytes, or of 4 when `wide`; a partial value at
// the end is dropped.
std::vector<std::uint32_t> decode_index_bytes(std::span<const std::uint8_t> bytes, bool wide);

// Every attribute of `vertex_count` vertices, each list allocated once with that many entries.
struct DecodedVertices {
  std::vector<model::Float3> positions;
  std::vector<model::Float3> normals;
  std::vector<model::Float4> tangents;
  std::vector<model::Float2> uv0;
  std::vector<model::Float2> uv1;
};

// `bytes` holds whole 32-byte vertices; a partial one at the end is not read.
DecodedVertices decode_vertices(std::span<const std::uint8_t> bytes);

}  // namespace vesk_assets::gltf::packed_model
