/*
 * Turns a face and corner into a vertex number and looks up position, normal and texture
 * coordinate by that number, so that indexed and unindexed triangle lists are read the same way.
 */
#include "framework/assets/gltf/mikktspace_geometry.h"

namespace vesk_assets::gltf {

MikkTSpaceGeometry::MikkTSpaceGeometry(const model::GltfPrimitive& primitive) : primitive_(primitive) {
  if (primitive.topology == model::Topology::Triangles) {
    face_count_ = (primitive.indices ? primitive.indices->size() : primitive.positions.size()) / 3;
  }
}

std::uint32_t MikkTSpaceGeometry::corner_vertex_index(std::size_t face, std::size_t corner) const {
  // Corners lie in threes: face 2, corner 1 is slot 7, which gives (*indices)[7], or vertex 7
  // itself when the primitive has no indices.
  const std::size_t slot = 3 * face + corner;
  return primitive_.indices ? (*primitive_.indices)[slot] : static_cast<std::uint32_t>(slot);
}

const model::Float3& MikkTSpaceGeometry::corner_position(std::size_t face, std::size_t corner) const {
  return primitive_.positions[corner_vertex_index(face, corner)];
}

const model::Float3& MikkTSpaceGeometry::corner_normal(std::size_t face, std::size_t corner) const {
  return (*primitive_.normals)[corner_vertex_index(face, corner)];
}

const model::Float2& MikkTSpaceGeometry::corner_uv(std::size_t face, std::size_t corner) const {
  return (*primitive_.uv0)[corner_vertex_index(face, corner)];
}

}  // namespace vesk_assets::gltf
