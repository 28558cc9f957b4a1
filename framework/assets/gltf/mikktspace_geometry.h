#pragma once
// A primitive as the tangent generator sees it: faces of three corners, each corner answering for
// its vertex, position, normal and first texture coordinate. A view: it borrows the primitive,
// which must have normals and TEXCOORD_0 with one entry per position and indices below the
// vertex count (what the attribute reader guarantees).
#include <cstddef>
#include <cstdint>

#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

class MikkTSpaceGeometry {
 public:
  explicit MikkTSpaceGeometry(const model::GltfPrimitive& primitive);

  // Whole triangles of a triangle list (a remainder is not visited); 0 for points and lines.
  std::size_t face_count() const { return face_count_; }
  std::uint32_t corner_vertex_index(std::size_t face, std::size_t corner) const;
  const model::Float3& corner_position(std::size_t face, std::size_t corner) const;
  const model::Float3& corner_normal(std::size_t face, std::size_t corner) const;
  const model::Float2& corner_uv(std::size_t face, std::size_t corner) const;

 private:
  const model::GltfPrimitive& primitive_;
  std::size_t face_count_ = 0;
};

}  // namespace vesk_assets::gltf
