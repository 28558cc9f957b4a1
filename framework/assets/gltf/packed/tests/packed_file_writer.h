/*
 * Builds the bytes of a packed model in memory, so that a test can shape each part by hand.
 * packed_file lays down the magic, the asset, the texture document and a counted list of streams,
 * in that order. full_stream makes such a stream from test vertices and indices, which
 * vertex_bytes and index_bytes encode through put_le. Nothing here checks that the parts agree, so
 * a test can also produce inconsistent input.
 */
#pragma once
// Writes packed model files for the tests: the system itself only reads them.
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "framework/assets/gltf/model/gltf_body.h"
#include "framework/assets/gltf/packed/packed_model.h"
#include "framework/assets/packed/packed_writer.h"

namespace vesk_packed_test {

using PackedBytes = std::vector<std::uint8_t>;

struct TestVertex {
  std::array<float, 3> position{};
  std::array<std::int16_t, 2> normal{0, 0};
  std::array<std::int16_t, 2> tangent{0, 0};
  std::int16_t handedness = 0;
  std::array<std::uint16_t, 2> uv0{0, 0};  // binary16 bits
  std::array<std::uint16_t, 2> uv1{0, 0};
};

// Appends the low `bytes` bytes of value, lowest first: 0x1234 in 2 bytes gives 0x34, 0x12. Higher
// bits are dropped. `bytes` must not exceed 4, since shifting a 32-bit value by 32 or more is
// undefined.
inline void put_le(PackedBytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Each vertex takes 32 bytes, written field by field so that struct padding never gets in: 12 for
// the position, 4 each for normal and tangent, 2 for handedness, 2 of filler and 4 for each uv
// pair.
inline PackedBytes vertex_bytes(std::span<const TestVertex> vertices) {
  PackedBytes out;
  for (const TestVertex& v : vertices) {
    for (const float c : v.position) put_le(out, std::bit_cast<std::uint32_t>(c), 4);
    for (const std::int16_t c : v.normal) put_le(out, static_cast<std::uint16_t>(c), 2);
    for (const std::int16_t c : v.tangent) put_le(out, static_cast<std::uint16_t>(c), 2);
    put_le(out, static_cast<std::uint16_t>(v.handedness), 2);
    put_le(out, 0xBEEF, 2);  // unused
    for (const std::uint16_t c : v.uv0) put_le(out, c, 2);
    for (const std::uint16_t c : v.uv1) put_le(out, c, 2);
  }
  return out;
}

inline PackedBytes index_bytes(std::span<const std::uint32_t> indices, bool wide) {
  PackedBytes out;
  // Without `wide` only the low 16 bits survive: 65537 is written as 1.
  for (const std::uint32_t index : indices) put_le(out, index, wide ? 4 : 2);
  return out;
}

// A stream of `vertices` with `indices` and every flag set.
inline vesk_assets::gltf::packed_model::GeometryStream full_stream(std::span<const TestVertex> vertices,
                                                                   std::span<const std::uint32_t> indices,
                                                                   bool wide = false) {
  vesk_assets::gltf::packed_model::GeometryStream stream;
  stream.vertices = vertex_bytes(vertices);
  stream.indices = index_bytes(indices, wide);
  stream.wide_indices = wide;
  // Counts indices, not bytes: three narrow indices give 3 here and 6 bytes above.
  stream.index_count = indices.size();
  stream.has_indices = stream.has_normals = stream.has_tangents = stream.has_uv0 = stream.has_uv1 = true;
  return stream;
}

inline void write_geometry_stream(vesk_assets::packed::PackedWriter& w,
                                  const vesk_assets::gltf::packed_model::GeometryStream& stream) {
  w.write_bytes(stream.vertices);
  w.write_bytes(stream.indices);
  w.write_bool(stream.wide_indices);
  w.write_u64(stream.index_count);
  // The flags go out as bare bools, so only their place in this list tells them apart.
  for (const bool flag : {stream.has_indices, stream.has_normals, stream.has_tangents, stream.has_uv0, stream.has_uv1}) {
    w.write_bool(flag);
  }
}

// The explicit length 8 keeps the zero byte that ends the default magic; a view built from the
// pointer alone would stop before it.
inline PackedBytes packed_file(const vesk_assets::gltf::model::GltfAsset& model, std::span<const std::uint8_t> texture_document,
                               std::span<const vesk_assets::gltf::packed_model::GeometryStream> streams,
                               std::string_view magic = std::string_view("VESKM01\0", 8)) {
  PackedBytes out(magic.begin(), magic.end());
  vesk_assets::packed::PackedWriter w(out);
  vesk_assets::gltf::model::write_gltf_asset(w, model);
  w.write_bytes(texture_document);
  w.write_count(streams.size());
  for (const auto& stream : streams) write_geometry_stream(w, stream);
  return out;
}

}  // namespace vesk_packed_test
