/*
 * Decodes the raw little-endian bytes of a geometry stream into float attributes and 32-bit
 * indices. decode_vertices walks fixed-size records and fills all five lists whatever the stream's
 * flags say, using the octahedral decoder for both normals and tangent directions. Nothing here
 * reports an error: partial records are dropped, and restore_primitive checks lengths beforehand
 * and index ranges afterwards.
 */
#include "framework/assets/gltf/packed/packed_vertex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "framework/base/little_endian.h"
#include "framework/math/binary16.h"

namespace vesk_assets::gltf::packed_model {
namespace {

std::uint16_t load_u16(const std::uint8_t* at) { return vesk::load_le<std::uint16_t>(at); }

// The bits are reinterpreted as two's complement, so 0xFFFF becomes -1.
std::int16_t load_i16(const std::uint8_t* at) { return std::bit_cast<std::int16_t>(load_u16(at)); }

std::uint32_t load_u32(const std::uint8_t* at) { return vesk::load_le<std::uint32_t>(at); }

float load_f32(const std::uint8_t* at) { return std::bit_cast<float>(load_u32(at)); }

}  // namespace

model::Float3 decode_octahedral_normal(std::int16_t first, std::int16_t second) {
  float x = static_cast<float>(first) / 32767.0f;
  float y = static_cast<float>(second) / 32767.0f;
  // A negative z marks the lower hemisphere, and t then moves x and y back towards zero. The pair
  // (32767, 32767) gives x = y = 1, z = -1 and t = 1, which folds to (0, 0, -1).
  const float z = 1.0f - std::fabs(x) - std::fabs(y);
  const float t = std::max(-z, 0.0f);
  x = x >= 0.0f ? x - t : x + t;
  y = y >= 0.0f ? y - t : y + t;
  // The lower bound keeps the divisor above zero.
  const float length = std::max(std::sqrt(x * x + y * y + z * z), 1e-20f);
  return {x / length, y / length, z / length};
}

// Rounding the count down keeps the loads inside the buffer: 7 bytes of narrow indices give 3
// values.
std::vector<std::uint32_t> decode_index_bytes(std::span<const std::uint8_t> bytes, bool wide) {
  const std::size_t size = wide ? 4 : 2;
  std::vector<std::uint32_t> indices(bytes.size() / size);
  const std::uint8_t* at = bytes.data();
  for (std::uint32_t& index : indices) {
    index = wide ? load_u32(at) : load_u16(at);
    at += size;
  }
  return indices;
}

DecodedVertices decode_vertices(std::span<const std::uint8_t> bytes) {
  const std::size_t count = bytes.size() / kPackedVertexSize;
  DecodedVertices out;
  out.positions.resize(count);
  out.normals.resize(count);
  out.tangents.resize(count);
  out.uv0.resize(count);
  out.uv1.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* v = bytes.data() + i * kPackedVertexSize;
    out.positions[i] = {load_f32(v), load_f32(v + 4), load_f32(v + 8)};
    out.normals[i] = decode_octahedral_normal(load_i16(v + 12), load_i16(v + 14));
    const model::Float3 direction = decode_octahedral_normal(load_i16(v + 16), load_i16(v + 18));
    // Zero counts as positive, so w is 1 or -1 and never 0.
    const float handedness = load_i16(v + 20) >= 0 ? 1.0f : -1.0f;
    out.tangents[i] = {direction[0], direction[1], direction[2], handedness};
    out.uv0[i] = {vesk_math::half_to_f32(load_u16(v + 24)), vesk_math::half_to_f32(load_u16(v + 26))};
    out.uv1[i] = {static_cast<float>(load_u16(v + 28)) / 65535.0f, static_cast<float>(load_u16(v + 30)) / 65535.0f};
  }
  return out;
}

}  // namespace vesk_assets::gltf::packed_model
