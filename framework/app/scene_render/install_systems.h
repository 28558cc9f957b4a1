#pragma once
// Turns a hosted application's world into a 3D scene world: seven systems that each frame spawn
// glTF prefabs, advance animators and secondary motion, propagate world matrices, answer pointer
// picks and extract the frame the scene renderer draws. In `Late`: spawn, then animation, then
// propagation, then picking; in `Render` a second propagation runs before extraction, so the
// renderer sees every transform change made after `Late`.
#include <cstdint>
#include <optional>
#include <utility>

#include "framework/ecs/world.h"

namespace vesk_app::scene_render {

// A scene-render system's body with the state it keeps: unbuilt until the first run, which builds
// it from the world. `run_and_keep` is the per-frame entry; `run_once` runs and then drops the
// state.
template <class State, class Build, class Run>
class KeptStateSystem {
 public:
  KeptStateSystem(Build build, Run run) : build_(std::move(build)), run_(std::move(run)) {}

  void run_and_keep(vesk_ecs::World& world) {
    if (!state_) state_.emplace(build_(world));
    run_(world, *state_);
  }
  void run_once(vesk_ecs::World& world) {
    run_and_keep(world);
    state_.reset();
  }
  bool built() const { return state_.has_value(); }

 private:
  Build build_;
  Run run_;
  std::optional<State> state_;
};

// How many scene-render states have been built in this process; probes tell a kept state from a
// rebuilt one by it.
std::uint64_t scene_render_state_builds();
void count_scene_render_state_build();

// Adds the seven systems with their phases, sets and before-constraints; inserts no resource.
// Installing twice adds every system twice, each copy with a state of its own.
void install_systems(vesk_ecs::World& world);

}  // namespace vesk_app::scene_render
