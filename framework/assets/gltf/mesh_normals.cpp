/*
 * Fills in the normals and tangents that a primitive lacks, changing it in place. Normals come
 * first because tangent generation reads them, and because making them can split shared vertices
 * and so change the vertex count that the tangents must match. Tangents are computed per face
 * corner and then folded back to one per vertex.
 */
#include "framework/assets/gltf/mesh_normals.h"

#include <cmath>
#include <utility>

#include "framework/assets/gltf/mikktspace.h"
#include "framework/assets/meshopt/optimize.h"

namespace vesk_assets::gltf {

void unweld_primitive(model::GltfPrimitive& primitive) {
  if (!primitive.indices) return;
  // The list moves into a local so that it outlives the reset. Indices 0 1 2 2 1 3 turn four
  // vertices into six, with old vertices 1 and 2 each stored twice.
  const std::vector<std::uint32_t> indices = std::move(*primitive.indices);
  primitive.indices.reset();
  meshopt::remap_vertex_streams(primitive, indices);
}

std::vector<model::Float3> flat_normals(std::span<const model::Float3> positions) {
  std::vector<model::Float3> out;
  out.reserve(positions.size());
  // Integer division drops the incomplete tail: 8 positions give 6 here, and the resize below
  // fills in the last two normals.
  const std::size_t whole = positions.size() / 3 * 3;
  for (std::size_t i = 0; i < whole; i += 3) {
    const auto& [x0, y0, z0] = positions[i];
    const auto& [x1, y1, z1] = positions[i + 1];
    const auto& [x2, y2, z2] = positions[i + 2];
    // Cross product of the edges from the first corner. Positions (0,0,0), (1,0,0), (0,1,0) give
    // (0,0,1), so the winding decides which side the normal faces.
    const float x = (y1 - y0) * (z2 - z0) - (z1 - z0) * (y2 - y0);
    const float y = (z1 - z0) * (x2 - x0) - (x1 - x0) * (z2 - z0);
    const float z = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
    const float length = std::sqrt(z * z + (y * y + x * x));
    model::Float3 normal{x, y, z};
    if (length > 1e-12f) normal = {x / length, y / length, z / length};
    out.insert(out.end(), 3, normal);
  }
  out.resize(positions.size(), model::Float3{0.0f, 1.0f, 0.0f});
  return out;
}

std::vector<model::Float4> generate_mikktspace_tangents(const model::GltfPrimitive& primitive) {
  std::vector<model::Float4> tangents(primitive.positions.size(), kDefaultTangent);
  if (!primitive.normals || !primitive.uv0) return tangents;
  const MikkTSpaceGeometry geometry(primitive);
  const std::vector<std::optional<CornerTangent>> corners = mikktspace_corner_tangents(geometry);
  for (std::size_t f = 0; f < geometry.face_count(); ++f) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::optional<CornerTangent>& corner = corners[3 * f + c];
      if (!corner) continue;
      const model::Float3& d = corner->direction;
      tangents[geometry.corner_vertex_index(f, c)] = {d[0], d[1], d[2], corner->preserves_orientation ? 1.0f : -1.0f};
    }
  }
  return tangents;
}

void generate_normals_and_tangents(model::GltfPrimitive& primitive, PrimitiveSite site, bool generate_tangents,
                                   std::vector<model::GltfWarning>& warnings) {
  if (!primitive.normals) {
    unweld_primitive(primitive);
    primitive.normals = flat_normals(primitive.positions);
    warnings.emplace_back(model::GeneratedNormals{site.mesh, site.primitive});
  }
  // Without uv0 the generator would return nothing but default tangents, so the primitive is left
  // without any and no warning is raised.
  if (!primitive.tangents && generate_tangents && primitive.uv0) {
    primitive.tangents = generate_mikktspace_tangents(primitive);
    warnings.emplace_back(model::GeneratedTangents{site.mesh, site.primitive});
  }
}

}  // namespace vesk_assets::gltf
