#pragma once
// A mesh deformed by joints, as the renderer uploads it: the interleaved mesh, four joint indices
// and four weights per vertex, and one inverse bind matrix per joint.
#include <array>
#include <cstdint>
#include <expected>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/math/vector.h"
#include "framework/render/error.h"
#include "framework/render/mesh/mesh_data.h"

namespace vesk_render::skinned_mesh {

struct SkinnedMeshGpuData {
  mesh::MeshGpuData mesh;
  // One per vertex, in vertex order; joint slot k pairs with weight slot k.
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;
  // Column-major, one per joint in the skin's joint order; a joint past the list binds with the
  // identity.
  std::vector<vesk_math::Mat4> inverse_bind_matrices;
  bool operator==(const SkinnedMeshGpuData&) const = default;
};

// Before upload: exactly one joint set and one weight set per vertex, every weight finite and not
// negative (-0 is zero), and each vertex bound by a positive weight sum. The first failure is a
// Backend error with operation "validate".
std::expected<void, RenderError> validate_skinned_mesh(const SkinnedMeshGpuData& mesh);

}  // namespace vesk_render::skinned_mesh

template <>
struct vesk::TypeName<vesk_render::skinned_mesh::SkinnedMeshGpuData>
    : vesk::NamedAs<"vesk_render::skinned_mesh::SkinnedMeshGpuData"> {};
