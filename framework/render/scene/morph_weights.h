#pragma once
// The morph-target weights and names an entity carries beside its mesh. The weights are what
// extraction blends with and what the animator replaces with sampled values; the names only travel
// with the entity so that a scene document written from it keeps them.
#include <string>
#include <vector>

#include "framework/base/type_identity.h"

namespace vesk_render::scene {

// One weight per morph target, in target order.
struct MorphWeights {
  std::vector<float> weights;
  friend bool operator==(const MorphWeights&, const MorphWeights&) = default;
};

// One name per morph target, in target order.
struct MorphTargetNames {
  std::vector<std::string> names;
  friend bool operator==(const MorphTargetNames&, const MorphTargetNames&) = default;
};

}  // namespace vesk_render::scene

template <>
struct vesk::TypeName<vesk_render::scene::MorphWeights> : vesk::NamedAs<"vesk_render::scene::MorphWeights"> {};
template <>
struct vesk::TypeName<vesk_render::scene::MorphTargetNames>
    : vesk::NamedAs<"vesk_render::scene::MorphTargetNames"> {};
