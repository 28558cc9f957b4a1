/*
 * Reads the packed body in its stored order: the model, the nested document's bytes, then a
 * counted list of geometry streams. Any failed read ends decoding at once and passes the reader's
 * error up. Lengths, index values and the number of streams are not compared with the model here;
 * restore_packed_document does that with the result.
 */
#include "framework/assets/gltf/packed/packed_model.h"

#include <algorithm>
#include <utility>

#include "framework/assets/gltf/model/gltf_body.h"

namespace vesk_assets::gltf::packed_model {
namespace {

using vesk_assets::packed::Decoded;
using vesk_assets::packed::PackedReader;

constexpr std::uint64_t kMaxReservedStreams = 16384;

// The reads follow the file's field order, so reordering them would misread what comes after. The
// five flags come last, with has_indices first.
Decoded<GeometryStream> read_geometry_stream(PackedReader& reader) {
  GeometryStream stream;
  Decoded<std::vector<std::uint8_t>> vertices = reader.read_bytes();
  if (!vertices) return std::unexpected(vertices.error());
  stream.vertices = std::move(*vertices);
  Decoded<std::vector<std::uint8_t>> indices = reader.read_bytes();
  if (!indices) return std::unexpected(indices.error());
  stream.indices = std::move(*indices);
  const Decoded<bool> wide = reader.read_bool();
  if (!wide) return std::unexpected(wide.error());
  stream.wide_indices = *wide;
  const Decoded<std::uint64_t> index_count = reader.read_u64();
  if (!index_count) return std::unexpected(index_count.error());
  stream.index_count = *index_count;
  for (bool* flag : {&stream.has_indices, &stream.has_normals, &stream.has_tangents, &stream.has_uv0, &stream.has_uv1}) {
    const Decoded<bool> value = reader.read_bool();
    if (!value) return std::unexpected(value.error());
    *flag = *value;
  }
  return stream;
}

}  // namespace

// Only the first five bytes are compared, so a file with another version still counts as packed
// and gets a version message from restore_packed_document.
bool is_packed_document(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 5 && std::equal(bytes.begin(), bytes.begin() + 5, kPackedMagic);
}

// The count comes from the file and may be absurd. A stream takes more than one byte, so a count
// above the unread bytes cannot be met and reserves nothing; 10 streams with 10 bytes left still
// reserve 10.
std::size_t geometry_stream_reservation(std::uint64_t count, std::size_t unread) {
  if (count > unread) return 0;
  const std::uint64_t by_memory = vesk_assets::packed::kReserveLimitBytes / sizeof(GeometryStream);
  return static_cast<std::size_t>(std::min({count, kMaxReservedStreams, by_memory}));
}

Decoded<PackedModel> read_packed_model(std::span<const std::uint8_t> body) {
  PackedReader reader(body);
  PackedModel packed;
  Decoded<model::GltfAsset> asset = model::read_gltf_asset(reader);
  if (!asset) return std::unexpected(asset.error());
  packed.model = std::move(*asset);
  Decoded<std::vector<std::uint8_t>> document = reader.read_bytes();
  if (!document) return std::unexpected(document.error());
  packed.texture_document = std::move(*document);
  const Decoded<std::uint64_t> count = reader.read_count();
  if (!count) return std::unexpected(count.error());
  // This is only capacity: a longer list grows in push_back, and a count too large for the file
  // ends in a read error inside the loop.
  packed.geometry.reserve(geometry_stream_reservation(*count, reader.remaining()));
  for (std::uint64_t i = 0; i < *count; ++i) {
    Decoded<GeometryStream> stream = read_geometry_stream(reader);
    if (!stream) return std::unexpected(stream.error());
    packed.geometry.push_back(std::move(*stream));
  }
  return packed;
}

}  // namespace vesk_assets::gltf::packed_model
