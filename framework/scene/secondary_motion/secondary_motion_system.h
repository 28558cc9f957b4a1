#pragma once
// Steps the spring bones of every spawned glTF scene that carries a SecondaryMotion, in fixed
// 1/60 s steps, and writes the simulated joint rotations into the joint entities' transforms.
// The solver is set up from the model the first time its scene is loaded and spawned; nothing
// but the rotations of the joints the springs move is ever written.
#include <optional>
#include <vector>

#include "framework/anim/spring/spring_solver.h"
#include "framework/ecs/query.h"
#include "framework/ecs/world.h"
#include "framework/scene/secondary_motion/secondary_motion.h"
#include "framework/scene/spawn.h"

namespace vesk_scene::secondary_motion {

struct SecondaryMotionState {
  vesk_ecs::Query<vesk_ecs::With<SecondaryMotion>> motions;
  std::vector<vesk_ecs::EntityId> gathered;  // reused from run to run
};

// The system object: its query is planned on the first run that finds an asset server and kept.
class SecondaryMotionSystem {
 public:
  // `dt` is the frame's time step in seconds; a negative one counts as 0.
  void run(vesk_ecs::World& world, float dt);
  bool built() const { return state_.has_value(); }

 private:
  std::optional<SecondaryMotionState> state_;
};

// One run of `system` over the world; without an AssetServer resource it does nothing.
inline void secondary_motion_system(vesk_ecs::World& world, SecondaryMotionSystem& system, float dt) {
  system.run(world, dt);
}

// The spawned entity of each top-level node of the scene, by node index, for a model of
// `node_count` nodes; nodes the scene did not spawn have none.
std::vector<std::optional<vesk_anim::spring::JointEntity>> spawned_node_entities(const plan::SpawnedScene& spawned,
                                                                                 std::size_t node_count);

}  // namespace vesk_scene::secondary_motion
