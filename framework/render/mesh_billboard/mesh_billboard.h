#pragma once
// A mesh that turns towards the camera each frame in place of its own rotation.
#include <cstdint>

#include "framework/base/type_identity.h"

namespace vesk_render::mesh_billboard {

struct MeshBillboard3d {
  // 0 faces the camera fully; any other value turns only about the world's vertical axis.
  std::uint8_t mode = 0;
  friend bool operator==(const MeshBillboard3d&, const MeshBillboard3d&) = default;
};

}  // namespace vesk_render::mesh_billboard

template <>
struct vesk::TypeName<vesk_render::mesh_billboard::MeshBillboard3d>
    : vesk::NamedAs<"vesk_render::mesh_billboard::MeshBillboard3d"> {};
