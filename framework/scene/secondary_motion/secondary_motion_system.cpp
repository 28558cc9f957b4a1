/*
 * Moves the spring joints of each gathered scene entity once per frame. A run collects the
 * entities that carry the component, then steps them one by one: frame time becomes a number of
 * fixed steps, the solver is built if it is neither present nor refused, the joints' local
 * transforms are read as input, and the simulated rotations are written back. Solver, refusal and
 * leftover time live in the component, while the system object keeps just its query and a scratch
 * list.
 */
#include "framework/scene/secondary_motion/secondary_motion_system.h"
#include "framework/assets/asset_server_resource.h"

#include <algorithm>
#include <memory>

#include "framework/anim/spring/spring_frame.h"
#include "framework/anim/spring/spring_setup.h"
#include "framework/assets/asset_server.h"
#include "framework/ecs/hierarchy.h"
#include "framework/math/transform.h"
#include "framework/scene/gltf_spawn_components.h"
#include "framework/scene/scene_assets.h"

namespace vesk_scene::secondary_motion {

namespace {

namespace spring = vesk_anim::spring;
using vesk_ecs::EntityId;
using vesk_ecs::World;

EntityId entity_of(const spring::JointEntity& joint) { return EntityId{joint.index, joint.generation}; }

// Leaves either the solver or the error set, and step_motion calls this only while both are
// absent. That is what limits a refused model to one attempt until reset_unbuilt clears them.
void set_up(SecondaryMotion& motion, const vesk_assets::gltf::model::GltfAsset& asset,
            const gltf_spawn::GltfSceneInstance& instance) {
  auto built = spring::build_spring_solver(asset, spawned_node_entities(instance.spawned, asset.nodes.size()));
  if (built) {
    motion.solver = std::move(*built);
  } else {
    motion.error = built.error();
  }
}

// The animated pose of every joint that still has a transform; one without keeps its last input.
void gather_inputs(const World& world, spring::SpringSolver& solver) {
  for (std::size_t i = 0; i < solver.joint_entities.size(); ++i) {
    if (const auto* local = world.get<vesk_math::Transform3d>(entity_of(solver.joint_entities[i]))) {
      // If no animator wrote the joint since the last frame, the transform still holds the
      // springs' own rotation. set_spring_input then takes the rest rotation instead, so the
      // output does not feed back as animation.
      spring::set_spring_input(solver, i, *local);
    }
  }
}

void write_outputs(World& world, spring::SpringSolver& solver) {
  // Must come before the loop, which copies from last_written.
  spring::record_spring_outputs(solver);
  const std::size_t count = std::min({solver.simulated.size(), solver.last_written.size(), solver.joint_entities.size()});
  for (std::size_t i = 0; i < count; ++i) {
    // A skeleton node the springs do not move, such as one lying between two chain joints, keeps
    // its animated rotation.
    if (!solver.simulated[i]) continue;
    if (auto* local = world.get_mut<vesk_math::Transform3d>(entity_of(solver.joint_entities[i]))) {
      local->rotation = solver.last_written[i].rotation;
    }
  }
}

// The early returns come before any time is taken, so a scene that is still loading or not yet
// spawned does not save up steps to run later.
void step_motion(World& world, const vesk_assets::AssetServer& server, EntityId entity, float dt) {
  const auto* scene = world.get<gltf_spawn::GltfScene>(entity);
  const auto* instance = world.get<gltf_spawn::GltfSceneInstance>(entity);
  if (scene == nullptr || instance == nullptr) return;
  const std::shared_ptr<const vesk_assets::gltf::model::GltfAsset> asset =
      scene_assets::get_gltf_asset(server, scene->asset.index(), scene->asset.generation());
  if (asset == nullptr) return;

  SecondaryMotion* motion = world.get_mut<SecondaryMotion>(entity);
  if (motion == nullptr) return;
  // Updates the accumulator in place. With dt = 0.1 six steps are due: four are returned, the
  // other two are dropped and the accumulator ends at 0.
  const std::uint32_t steps = spring::take_fixed_steps(motion->accumulator, dt);
  // Stands before the check for zero steps, so a frame without time still builds the solver.
  if (!motion->solver && !motion->error) set_up(*motion, *asset, *instance);
  if (steps == 0 || !motion->solver) return;

  const auto* global = world.get<vesk_ecs::hierarchy::GlobalMatrix>(entity);
  // An entity without a world matrix is simulated as if it stood unrotated at the origin.
  const vesk_math::Mat4 model = global != nullptr ? global->matrix : vesk_math::Mat4::identity();
  spring::SpringSolver& solver = *motion->solver;
  gather_inputs(world, solver);
  spring::run_spring_steps(solver, model, motion->external_force, steps);
  write_outputs(world, solver);
}

}  // namespace

// With node_count 3 and the paths {2}, {0}, {1, 0} and {6}, slots 0 and 2 are filled and slot 1
// stays empty.
std::vector<std::optional<spring::JointEntity>> spawned_node_entities(const plan::SpawnedScene& spawned,
                                                                      std::size_t node_count) {
  std::vector<std::optional<spring::JointEntity>> entities(node_count);
  for (const auto& [path, entity] : spawned.by_path) {
    // Longer paths are nodes of prefab instances, which a glTF scene does not have.
    if (path.size() != 1 || path[0] >= node_count) continue;
    entities[path[0]] = spring::JointEntity{.index = entity.index, .generation = entity.generation};
  }
  return entities;
}

void SecondaryMotionSystem::run(World& world, float dt) {
  const vesk_assets::AssetServer* found = vesk_assets::world_asset_server(world);
  if (found == nullptr) return;
  // A copy, so that no pointer into the world's resources is used while the steps write to the
  // world.
  const vesk_assets::AssetServer server = *found;
  if (!state_) {
    // The component type is registered before the query over it is created.
    world.register_fragment<SecondaryMotion>();
    state_.emplace(SecondaryMotionState{.motions = vesk_ecs::Query<vesk_ecs::With<SecondaryMotion>>::create(world),
                                        .gathered = {}});
  }
  // Collected first: the steps write other entities' transforms, which a running query forbids.
  std::vector<EntityId>& gathered = state_->gathered;
  gathered.clear();
  state_->motions.for_each(world, [&gathered](EntityId entity) { gathered.push_back(entity); });
  for (const EntityId entity : gathered) step_motion(world, server, entity, dt);
}

}  // namespace vesk_scene::secondary_motion
