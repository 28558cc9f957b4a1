#pragma once
// Plays every Animator of a world once per frame: a skinned scene's joints from its clip library,
// or the node entities of the glTF scene spawned under the animator from the model's animations.
// Only the pose entries animation wrote reach the entities' transforms and morph weights; an
// animator with neither kind of scene, or whose model is not loaded or spawned yet, waits without
// advancing.
#include <optional>

#include "framework/ecs/query.h"
#include "framework/ecs/world.h"
#include "framework/scene/animator/animator.h"

namespace vesk_scene::animator {

// The system object: its query is made on the first run and kept.
class AnimatorSystem {
 public:
  void run(vesk_ecs::World& world, float dt);

 private:
  std::optional<vesk_ecs::Query<vesk_ecs::Read<Animator>>> animators_;
};

inline void animator_system(vesk_ecs::World& world, AnimatorSystem& system, float dt) { system.run(world, dt); }

}  // namespace vesk_scene::animator
