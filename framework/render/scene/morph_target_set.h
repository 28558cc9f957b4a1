#pragma once
// The morph targets of one mesh, an asset that MeshMorphs names and the scene frame holds for the
// renderer. Each target moves vertices by three per-vertex delta lists; which attribute each list
// moves is agreed between the glTF import that fills them and the renderer's morph packing, and
// here it is the order the renderer's morph registration names its streams in: positions, normals,
// tangents. A list is either empty (the target does not move that attribute) or holds one delta
// per mesh vertex; the renderer refuses any other length when it registers the set.
#include <array>
#include <vector>

#include "framework/base/type_identity.h"

namespace vesk_render::scene {

struct MorphTarget {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::array<float, 3>> tangents;
  bool operator==(const MorphTarget&) const = default;
};

// Targets in the mesh's target order, the order of its morph weights.
struct MorphTargetSet {
  std::vector<MorphTarget> targets;
  bool operator==(const MorphTargetSet&) const = default;
};

}  // namespace vesk_render::scene

template <>
struct vesk::TypeName<vesk_render::scene::MorphTargetSet> : vesk::NamedAs<"vesk_render::scene::MorphTargetSet"> {};
