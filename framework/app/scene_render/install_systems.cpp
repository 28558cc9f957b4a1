/*
 * Adds the scene systems to a world's schedule. Set labels and before-constraints lay out the
 * order: in the Late phase spawn, animate, propagate, pick, and in the Render phase propagate
 * again, then extract. State that must survive from one run to the next is held by shared pointers
 * captured in the system closures. A counter shared by the whole process records how often such
 * state is built.
 */
#include "framework/app/scene_render/install_systems.h"

#include <atomic>
#include <memory>
#include <string>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/scene_render/scene_extraction.h"
#include "framework/app/scene_render/scene_picking.h"
#include "framework/app/scene_render/scene_render_set.h"
#include "framework/ecs/hierarchy.h"
#include "framework/ecs/schedule/add_system.h"
#include "framework/scene/animator/animator_system.h"
#include "framework/scene/gltf_spawn.h"
#include "framework/scene/secondary_motion/secondary_motion_system.h"

namespace vesk_app::scene_render {

namespace {

using vesk_ecs::Phase;
using vesk_ecs::SystemLabel;
using vesk_ecs::World;

constexpr const char* kSceneSystemName = "vesk_app::scene_render::install_systems::{{closure}}";

// Not kept per world: builds from every world add up here, so a reader should compare differences
// rather than totals.
std::atomic<std::uint64_t> scene_state_builds_counted{0};

// Gives the fixed step, not the time elapsed. A world without a Time resource gets 0, so the
// systems still run but are handed no time to advance by.
float install_frame_step(const World& world) {
  const vesk_time::Time* time = world.get_resource<vesk_time::Time>();
  return time != nullptr ? static_cast<float>(time->fixed_step) : 0.0F;
}

// Wraps build so that each call of it is counted. The result is a shared pointer because the
// closures capture it by value, and copies of a closure must go on using one state.
template <class State, class Build, class Run>
auto kept_state_system(Build build, Run run) {
  auto counted_build = [build = std::move(build)](World& world) {
    count_scene_render_state_build();
    return build(world);
  };
  return std::make_shared<KeptStateSystem<State, decltype(counted_build), Run>>(std::move(counted_build),
                                                                                std::move(run));
}

// The closure type tags the system's own label, so every call site gives a distinct system type.
template <class Body>
void add_scene_system(World& world, Phase phase, std::optional<SceneRenderSet> set,
                      std::optional<SceneRenderSet> before, Body body) {
  vesk_ecs::add_system(world, phase, kSceneSystemName, std::move(body));
  // Neither this call nor the next names a system, so both have to follow add_system directly,
  // before another system is added.
  if (set) world.schedule().add_label(SystemLabel::set(*set));
  if (before) world.schedule().add_before(SystemLabel::set(*before));
}

}  // namespace

std::uint64_t scene_render_state_builds() { return scene_state_builds_counted.load(); }
void count_scene_render_state_build() { scene_state_builds_counted.fetch_add(1); }

// The states are created afresh on each call, so two worlds set up here share none of them.
void install_systems(World& world) {
  using vesk_scene::animator::AnimatorSystem;
  using vesk_scene::gltf_spawn::GltfSpawnSystem;
  using vesk_scene::secondary_motion::SecondaryMotionSystem;
  using vesk_ecs::hierarchy::GlobalMatrixPropagation;

  auto spawn = kept_state_system<GltfSpawnSystem>(
      [](World&) { return GltfSpawnSystem{}; },
      [](World& w, GltfSpawnSystem& system) { vesk_scene::gltf_spawn::gltf_spawn_system(w, system); });
  add_scene_system(world, Phase::Late, SceneRenderSet::Spawn, SceneRenderSet::Animate,
                   [spawn](World& w) { spawn->run_and_keep(w); });

  auto animator = kept_state_system<AnimatorSystem>(
      [](World&) { return AnimatorSystem{}; },
      [](World& w, AnimatorSystem& system) { vesk_scene::animator::animator_system(w, system, install_frame_step(w)); });
  add_scene_system(world, Phase::Late, SceneRenderSet::Animate, SceneRenderSet::Propagate,
                   [animator](World& w) { animator->run_and_keep(w); });

  // Joins the animator in the Animate set. No order between the two is declared here, only that
  // both come before Propagate.
  auto secondary = kept_state_system<SecondaryMotionSystem>(
      [](World&) { return SecondaryMotionSystem{}; },
      [](World& w, SecondaryMotionSystem& system) {
        vesk_scene::secondary_motion::secondary_motion_system(w, system, install_frame_step(w));
      });
  add_scene_system(world, Phase::Late, SceneRenderSet::Animate, SceneRenderSet::Propagate,
                   [secondary](World& w) { secondary->run_and_keep(w); });

  // A factory rather than one object: the Late and Render passes each get their own propagation
  // state, so neither run disturbs what the other has kept.
  const auto propagation = [] {
    return kept_state_system<GlobalMatrixPropagation>(
        [](World&) { return GlobalMatrixPropagation{}; },
        [](World& w, GlobalMatrixPropagation& state) { vesk_ecs::hierarchy::propagate_global_matrices(w, state); });
  };
  auto late_propagation = propagation();
  add_scene_system(world, Phase::Late, SceneRenderSet::Propagate, SceneRenderSet::Pick,
                   [late_propagation](World& w) { late_propagation->run_and_keep(w); });
  auto render_propagation = propagation();
  // Carries no set label, only the constraint to run before Extract, so extraction reads matrices
  // refreshed in its own phase instead of those left by Late.
  add_scene_system(world, Phase::Render, std::nullopt, SceneRenderSet::Extract,
                   [render_propagation](World& w) { render_propagation->run_and_keep(w); });

  // Picking and extraction build their queries inside their bodies; the extraction's run counter
  // lives from installation.
  auto picking = std::make_shared<std::optional<PickingState>>();
  add_scene_system(world, Phase::Late, SceneRenderSet::Pick, std::nullopt, [picking](World& w) {
    // Read before the call and compared after it, so only the run that turns the empty state into
    // a built one is counted; later runs add nothing.
    const bool built = picking->has_value();
    scene_picking_system(w, *picking);
    if (!built && picking->has_value()) count_scene_render_state_build();
  });

  auto extraction = std::make_shared<ExtractionState>();
  add_scene_system(world, Phase::Render, SceneRenderSet::Extract, std::nullopt, [extraction](World& w) {
    // Looks at the queries and not at the state object, which exists from the start, so installing
    // alone counts no build.
    const bool built = extraction->queries.has_value();
    scene_extraction_system(w, *extraction);
    if (!built && extraction->queries.has_value()) count_scene_render_state_build();
  });
}

}  // namespace vesk_app::scene_render
