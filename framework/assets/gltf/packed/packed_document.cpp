/*
 * Restores a packed file to a model in two stages, with the nested import run by the caller
 * between them. restore_packed_document checks the magic, reads the body and moves one geometry
 * stream into each primitive, handing back the nested document's bytes. adopt_texture_document
 * then takes the materials the import made from those bytes and validates the combined model. A
 * failure at either stage returns a message and drops the partly restored model.
 */
#include "framework/assets/gltf/packed/packed_document.h"

#include <algorithm>

#include "framework/assets/gltf/packed/packed_model.h"
#include "framework/assets/gltf/packed/packed_validation.h"
#include "framework/assets/gltf/packed/packed_vertex.h"

namespace vesk_assets::gltf::packed_model {
namespace {

std::unexpected<std::string> document_failure(const char* message) { return std::unexpected(std::string(message)); }

// Vertex bytes must be whole records, and the stated index count must account for exactly the
// index bytes present. The multiplication is checked because a count of 2^62 with 4-byte indices
// would wrap to 0 and match an empty list.
bool lengths_valid(const GeometryStream& stream) {
  if (stream.vertices.size() % kPackedVertexSize != 0) return false;
  const std::uint64_t index_size = stream.wide_indices ? 4 : 2;
  std::uint64_t index_bytes = 0;
  return !__builtin_mul_overflow(stream.index_count, index_size, &index_bytes) && index_bytes == stream.indices.size();
}

// An optional list counts as geometry as soon as it is present, even when empty; positions are a
// plain list, so only entries count there.
bool has_geometry(const model::GltfPrimitive& primitive) {
  return !primitive.positions.empty() || primitive.normals || primitive.tangents || primitive.uv0 || primitive.uv1 ||
         primitive.indices;
}

// Colours, joints and weights come with the model rather than the stream, so they must have one
// entry per decoded vertex. Joint sets and weight sets must also be equal in number, since they
// are used in pairs.
bool side_streams_fit(const model::GltfPrimitive& primitive, std::size_t vertices) {
  if (primitive.colors && primitive.colors->size() != vertices) return false;
  if (primitive.joints.size() != primitive.weights.size()) return false;
  const auto fits = [vertices](const auto& set) { return set.size() == vertices; };
  return std::ranges::all_of(primitive.joints, fits) && std::ranges::all_of(primitive.weights, fits);
}

// Steps 4.1 to 4.7 for one primitive and its stream.
std::expected<void, std::string> restore_primitive(model::GltfPrimitive& primitive, const GeometryStream& stream) {
  // The division below and the decoders drop partial records silently, so lengths have to be
  // checked first.
  if (!lengths_valid(stream)) return document_failure("invalid geometry lengths");
  const std::size_t vertex_count = stream.vertices.size() / kPackedVertexSize;
  if (has_geometry(primitive)) return document_failure("duplicate geometry streams");
  if (!side_streams_fit(primitive, vertex_count)) return document_failure("side stream length mismatch");
  DecodedVertices decoded = decode_vertices(stream.vertices);
  // Indices are checked whether or not the primitive keeps them.
  std::vector<std::uint32_t> indices = decode_index_bytes(stream.indices, stream.wide_indices);
  if (std::ranges::any_of(indices, [vertex_count](std::uint32_t index) { return index >= vertex_count; })) {
    return document_failure("index out of range");
  }
  primitive.positions = std::move(decoded.positions);
  // All attributes were decoded above; the flags decide only which are kept. Positions have no
  // flag and are kept regardless.
  if (stream.has_normals) primitive.normals = std::move(decoded.normals);
  if (stream.has_tangents) primitive.tangents = std::move(decoded.tangents);
  if (stream.has_uv0) primitive.uv0 = std::move(decoded.uv0);
  if (stream.has_uv1) primitive.uv1 = std::move(decoded.uv1);
  if (stream.has_indices) primitive.indices = std::move(indices);
  return {};
}

}  // namespace

std::expected<RestoredPackedDocument, std::string> restore_packed_document(std::span<const std::uint8_t> file) {
  // The size test comes first so that the comparison cannot read past a short file.
  if (file.size() < kPackedMagicSize || !std::equal(file.begin(), file.begin() + kPackedMagicSize, kPackedMagic)) {
    return document_failure("unsupported version");
  }
  vesk_assets::packed::Decoded<PackedModel> packed = read_packed_model(file.subspan(kPackedMagicSize));
  if (!packed) return std::unexpected(std::string(vesk_assets::packed::to_string(packed.error())));

  // Streams are stored as one flat list across meshes, so the total must match before they are
  // indexed: meshes of 2 and 3 primitives need 5 streams.
  std::size_t primitive_count = 0;
  for (const model::GltfMesh& mesh : packed->model.meshes) primitive_count += mesh.primitives.size();
  if (primitive_count != packed->geometry.size()) return document_failure("primitive count mismatch");

  std::size_t stream = 0;
  for (model::GltfMesh& mesh : packed->model.meshes) {
    for (model::GltfPrimitive& primitive : mesh.primitives) {
      std::expected<void, std::string> restored = restore_primitive(primitive, packed->geometry[stream]);
      if (!restored) return std::unexpected(std::move(restored.error()));
      // The stream's bytes are not needed once decoded.
      packed->geometry[stream] = GeometryStream{};
      ++stream;
    }
  }

  // A packed document here would lead the import back into this decoder, so nesting is refused
  // before the caller sees the bytes.
  if (is_packed_document(packed->texture_document)) return document_failure("nested packed texture document");
  return RestoredPackedDocument{std::move(packed->model), std::move(packed->texture_document)};
}

// Only three lists are taken from the nested model; its nodes, meshes and warnings are dropped.
// Validation has to follow the replacement, because primitives' material indices now refer to the
// nested list.
std::expected<model::GltfAsset, std::string> adopt_texture_document(model::GltfAsset model, model::GltfAsset nested) {
  model.materials = std::move(nested.materials);
  model.textures = std::move(nested.textures);
  model.unsupported_features = std::move(nested.unsupported_features);
  std::expected<void, std::string> valid = validate_packed_model(model);
  if (!valid) return std::unexpected(std::move(valid.error()));
  return model;
}

}  // namespace vesk_assets::gltf::packed_model
