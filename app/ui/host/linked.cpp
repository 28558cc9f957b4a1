/*
 * Sets up and steps the small world behind one window. linked() fills a fresh world with its
 * resources, registers the revision system last and returns both together with the shared state.
 * run_window_frame then updates that world once per call, and clear_window_frame, stored as the
 * window's clear callback, empties what a frame has consumed.
 */
#include "app/ui/host/linked.h"

#include <fmt/format.h>

#include "app/ui/host/revision_system.h"
#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/hosted_world_resources.h"
#include "framework/app/window_input/host_input.h"
#include "framework/ecs/interpolation.h"
#include "framework/ecs/schedule/add_system.h"
#include "framework/ecs/schedule/executor.h"

namespace murmel_app::ui {
namespace {

// The window's frame rate until the host writes its own fixed step.
constexpr double kFirstFixedStep = 1.0 / 60.0;
// A window's world renders no scene of its own.
constexpr std::uint8_t kWindowProfile = 1;

// T needs a vesk::TypeName. Going through here keeps resource_names in step with what linked()
// puts into the world.
template <class T>
void insert_named(HostedWindow& window, T value) {
  window.runner.world.insert_resource(std::move(value));
  window.resource_names.push_back(vesk::TypeName<T>::name);
}

}  // namespace

// fmt turns each doubled brace into one, so the four in the pattern leave the two that the name
// needs.
std::string window_system_name(std::string_view view) {
  return fmt::format("murmel_app::ui::linked<{}>::{{{{closure}}}}::{{{{closure}}}}::{{{{closure}}}}", view);
}

HostedWindow linked(const LinkedSetup& setup, std::shared_ptr<state::SharedUiState> shared) {
  HostedWindow window{vesk_app::AppWorldRunner::over(vesk_ecs::World(), kWindowProfile), std::move(shared),
                      &clear_window_frame, {}};

  // Without a run seed the world gets seed 0, so the resource is present either way.
  const std::optional<vesk_app::RunSeed> seed = vesk_app::current_run_seed();
  insert_named(window, seed.value_or(vesk_app::RunSeed{0}));
  insert_named(window, vesk_ecs::intent::Intents<>{});
  insert_named(window, vesk_app::HostInput{});
  insert_named(window, vesk_app::FixedJobs{});
  insert_named(window, vesk_input::state::InputState{});
  insert_named(window, vesk_app::Accessibility::default_value());
  insert_named(window, vesk_time::Time{kFirstFixedStep, 0.0, 0});
  if (setup.assets) insert_named(window, vesk_app::AssetServerResource{setup.assets});
  // Starts at the current revision: a window built at revision 7 sees no change until the state
  // reaches 8. `shared` must not be null here.
  insert_named(window, Revision{window.shared->revision()});
  insert_named(window, vesk_app::GameProfile{kWindowProfile});

  add_revision_system(window.runner.world, window_system_name(setup.view), window.shared);
  // A plan made before the window's system would run the schedule without it.
  window.runner.world.schedule().plans.clear();
  return window;
}

void run_window_frame(HostedWindow& window) { (void)vesk_app::update_app_world(window.runner); }

// A missing resource is skipped; a present one stays in the world and loses only its list.
void clear_window_frame(vesk_ecs::World& world) {
  if (auto* intents = world.get_resource_mut<vesk_ecs::intent::Intents<>>()) intents->queue.clear();
  if (auto* input = vesk_app::host_input_resource_mut(world)) input->events.clear();
}

}  // namespace murmel_app::ui
