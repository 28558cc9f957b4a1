#pragma once
// One update of a hosted application's world: due jobs, the host's input folded into the input
// state, the Input, Fixed and Late phases, and the transform histories that let the render step
// draw between updates; then the clock and the application's own hook. The render step's blend is
// here too, since the next update undoes exactly what it wrote.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/ecs/query_state.h"
#include "framework/ecs/world.h"

namespace vesk_app {

// The attach, history and teleport queries of one transform type, planned once on the world.
struct InterpolationQueries {
  vesk_ecs::QueryState attach;
  vesk_ecs::QueryState history;
  vesk_ecs::QueryState teleport;
};

struct InterpolationStates {
  InterpolationQueries three_d;
  InterpolationQueries two_d;
};

// Registers both transforms, their histories and the three markers, and builds the queries, 3D
// first. Called once, right after the world is made.
InterpolationStates build_interpolation_states(vesk_ecs::World& world);

struct AppWorldRunner {
  // The hook's error text, when it has one, is the update's.
  using PostUpdate = std::function<std::optional<std::string>(vesk_ecs::World&)>;

  InterpolationStates interpolation;
  vesk_ecs::World world;
  PostUpdate post_update;  // may be empty
  std::uint8_t profile = 0;

  // A runner over `world` with its interpolation states built.
  static AppWorldRunner over(vesk_ecs::World world, std::uint8_t profile, PostUpdate post_update = {});
};

// One update; what the post-update hook returns. A job or system that throws ends the update with
// its exception.
std::optional<std::string> update_app_world(AppWorldRunner& runner);

// The render step's blend: every history's transform moved `fraction` (clamped to [0, 1]; NaN as 0)
// of the way from its previous to its current value and remembered as shown, where that differs
// from the current value. The next update puts the current value back unless something moved the
// entity since.
void blend_transform_histories(AppWorldRunner& runner, double fraction);

}  // namespace vesk_app
