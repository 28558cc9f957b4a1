#pragma once
// A packed model file: a model prepared ahead of time, with its geometry in a compact 32-byte
// vertex form and its materials and images in a nested glTF document. The system reads these
// files and never writes them.
//
//   offset 0, 8 bytes: "VESKM01" and a zero byte
//   offset 8 to end:   a PackedModel in the packed encoding; bytes after it are ignored
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/assets/packed/packed_reader.h"

namespace vesk_assets::gltf::packed_model {

// The geometry of one primitive. Vertices are 32 bytes each:
//   0  position, 3 f32          20  tangent handedness, i16 (negative: w = -1, else w = 1)
//   12 normal, octahedral 2 i16  22  unused
//   16 tangent, octahedral 2 i16 24  uv0, 2 binary16
//                                28  uv1, 2 u16 / 65535
struct GeometryStream {
  std::vector<std::uint8_t> vertices;
  std::vector<std::uint8_t> indices;  // index_count little-endian values of 2 bytes, or 4 when wide
  bool wide_indices = false;
  std::uint64_t index_count = 0;
  bool has_indices = false;
  bool has_normals = false;
  bool has_tangents = false;
  bool has_uv0 = false;
  bool has_uv1 = false;
  friend bool operator==(const GeometryStream&, const GeometryStream&) = default;
};

struct PackedModel {
  // Its primitives carry no positions, normals, tangents, uv sets or indices: those are in
  // `geometry`, one stream per primitive, meshes in order and primitives in order.
  model::GltfAsset model;
  std::vector<std::uint8_t> texture_document;  // a GLB or glTF JSON file, never a packed one
  std::vector<GeometryStream> geometry;
};

inline constexpr std::size_t kPackedMagicSize = 8;
inline constexpr std::uint8_t kPackedMagic[kPackedMagicSize] = {'V', 'E', 'S', 'K', 'M', '0', '1', 0};

// At least 5 bytes beginning with "VESKM": the glTF import hands such input to the packed decoder,
// whose version check then refuses anything but the full magic.
bool is_packed_document(std::span<const std::uint8_t> bytes);

// Room reserved ahead for `count` geometry streams with `unread` bytes left: at most 16,384 and at
// most 1 MiB of records, nothing when the count exceeds the unread bytes.
std::size_t geometry_stream_reservation(std::uint64_t count, std::size_t unread);

// Reads the body that follows the magic.
vesk_assets::packed::Decoded<PackedModel> read_packed_model(std::span<const std::uint8_t> body);

}  // namespace vesk_assets::gltf::packed_model
