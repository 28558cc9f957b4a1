#pragma once
// Packed model files made from an imported model, for the tests and the benchmark (the program
// only reads them): every primitive's positions, normals, tangents, texture coordinates and
// indices move out of the model into a 32-byte-vertex stream, quantised as the file stores them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/assets/gltf/packed/tests/packed_file_writer.h"
#include "framework/math/binary16.h"

namespace gltf_importer_packed_writer {

namespace model = vesk_assets::gltf::model;
using vesk_assets::gltf::packed_model::GeometryStream;

inline std::int16_t snorm16(float value) {
  return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// The octahedral pair of a direction: projected onto |x| + |y| + |z| = 1, the lower half folded
// over the diagonals (a zero component counts as positive, as the decoder reads it).
inline std::array<std::int16_t, 2> octahedral(float x, float y, float z) {
  const float l1 = std::abs(x) + std::abs(y) + std::abs(z);
  if (l1 == 0.0f) return {0, 0};
  float px = x / l1;
  float py = y / l1;
  if (z / l1 < 0.0f) {
    const float fx = (1.0f - std::abs(py)) * (px >= 0.0f ? 1.0f : -1.0f);
    const float fy = (1.0f - std::abs(px)) * (py >= 0.0f ? 1.0f : -1.0f);
    px = fx;
    py = fy;
  }
  return {snorm16(px), snorm16(py)};
}

inline std::uint16_t unorm16(float value) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 65535.0f));
}

// The primitive's geometry as a stream; the primitive keeps its other lists.
inline GeometryStream take_geometry(model::GltfPrimitive& primitive) {
  std::vector<vesk_packed_test::TestVertex> vertices(primitive.positions.size());
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    vesk_packed_test::TestVertex& out = vertices[v];
    out.position = primitive.positions[v];
    if (primitive.normals) {
      const model::Float3& n = (*primitive.normals)[v];
      out.normal = octahedral(n[0], n[1], n[2]);
    }
    if (primitive.tangents) {
      const model::Float4& t = (*primitive.tangents)[v];
      out.tangent = octahedral(t[0], t[1], t[2]);
      out.handedness = t[3] < 0.0f ? std::int16_t{-32768} : std::int16_t{32767};
    }
    if (primitive.uv0) {
      const model::Float2& uv = (*primitive.uv0)[v];
      out.uv0 = {vesk_math::f32_to_binary16(uv[0]), vesk_math::f32_to_binary16(uv[1])};
    }
    if (primitive.uv1) {
      const model::Float2& uv = (*primitive.uv1)[v];
      out.uv1 = {unorm16(uv[0]), unorm16(uv[1])};
    }
  }
  GeometryStream stream;
  stream.vertices = vesk_packed_test::vertex_bytes(vertices);
  const std::vector<std::uint32_t> indices = primitive.indices.value_or(std::vector<std::uint32_t>{});
  stream.wide_indices = std::ranges::any_of(indices, [](std::uint32_t index) { return index > 0xFFFF; });
  stream.indices = vesk_packed_test::index_bytes(indices, stream.wide_indices);
  stream.index_count = indices.size();
  stream.has_indices = primitive.indices.has_value();
  stream.has_normals = primitive.normals.has_value();
  stream.has_tangents = primitive.tangents.has_value();
  stream.has_uv0 = primitive.uv0.has_value();
  stream.has_uv1 = primitive.uv1.has_value();
  primitive.positions.clear();
  primitive.normals.reset();
  primitive.tangents.reset();
  primitive.uv0.reset();
  primitive.uv1.reset();
  primitive.indices.reset();
  return stream;
}

// The packed file of `asset` with `texture_document` (a GLB or glTF JSON file) as its nested
// document. The asset's own materials and textures are written as they are; the reader replaces
// them with the nested document's.
inline std::vector<std::uint8_t> packed_document_of(model::GltfAsset asset,
                                                    std::span<const std::uint8_t> texture_document) {
  std::vector<GeometryStream> streams;
  for (model::GltfMesh& mesh : asset.meshes) {
    for (model::GltfPrimitive& primitive : mesh.primitives) streams.push_back(take_geometry(primitive));
  }
  return vesk_packed_test::packed_file(asset, texture_document, streams);
}

}  // namespace gltf_importer_packed_writer
