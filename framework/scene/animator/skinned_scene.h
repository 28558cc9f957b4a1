#pragma once
// A skinned character an application spawns itself: one entity per skeleton joint, played by the
// Animator on the same entity from a clip library. The skeleton, clips and joint entities are
// shared, so that many instances of one character cost one copy of each.
#include <memory>
#include <vector>

#include "framework/anim/clip_source.h"
#include "framework/anim/skeleton.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/entity.h"

namespace vesk_scene::skinned_spawn {

struct SkinnedScene {
  std::shared_ptr<const std::vector<vesk_anim::SkeletonJoint>> skeleton;
  std::shared_ptr<const std::vector<vesk_anim::AnimClip>> clips;
  // One per skeleton joint, in joint order; a missing pointer counts as an empty list.
  std::shared_ptr<const std::vector<vesk_ecs::EntityId>> joint_entities;
};

}  // namespace vesk_scene::skinned_spawn

template <>
struct vesk::TypeName<vesk_scene::skinned_spawn::SkinnedScene>
    : vesk::NamedAs<"vesk_scene::skinned_spawn::SkinnedScene"> {};
