/*
 * Plays the animators of a world by choosing a clip source for each, evaluating and sampling it,
 * and copying the written pose entries onto entities. A skinned scene takes its rest pose from the
 * skeleton and its targets from a joint list. A glTF scene takes both from a binding made on its
 * first played frame and cached in the animator. The two paths share evaluate_and_sample and
 * write_transform. Component data needed during the writes is copied or shared beforehand, so that
 * it does not depend on storage in the world.
 */
#include "framework/scene/animator/animator_system.h"
#include "framework/assets/asset_server_resource.h"

#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "framework/anim/clip_sampling.h"
#include "framework/assets/asset_server.h"
#include "framework/math/transform.h"
#include "framework/render/scene/morph_weights.h"
#include "framework/scene/animator/animator_evaluation.h"
#include "framework/scene/animator/skinned_scene.h"
#include "framework/scene/gltf_spawn_components.h"
#include "framework/scene/scene_assets.h"
#include "framework/scene/spawn.h"

namespace vesk_scene::animator {

namespace {

using vesk_anim::JointSample;
using vesk_ecs::EntityId;
using vesk_ecs::World;
namespace model = vesk_assets::gltf::model;

// Weights left empty mean that the sample has no morph weights; play_gltf then leaves that
// component alone.
JointSample sample_of(const vesk_math::Transform3d& transform, std::vector<float> weights = {}) {
  return JointSample{.rotation = transform.rotation,
                     .weights = std::move(weights),
                     .translation = transform.translation,
                     .scale = transform.scale};
}

void write_transform(World& world, EntityId entity, const JointSample& sample) {
  // Skips an entity that has no transform, so the dereference below always has a target.
  if (world.get<vesk_math::Transform3d>(entity) == nullptr) return;
  vesk_math::Transform3d& transform = *world.get_mut<vesk_math::Transform3d>(entity);
  transform.rotation = sample.rotation;
  transform.translation = sample.translation;
  transform.scale = sample.scale;
}

vesk_anim::AnimPose evaluate_and_sample(Animator& animator, const vesk_anim::AnimatorSource& source,
                                        std::span<const std::optional<JointSample>> rest, std::size_t n, float dt) {
  // Comes before the sampling so that the pose reflects this frame's times and fade weights.
  evaluate_animator(animator, source, dt);
  vesk_anim::AnimPose pose = vesk_anim::sample_animator_pose(
      {.layers = animator.layers,
       .pending_writes = &animator.pending_writes,
       .remap = animator.remap ? &*animator.remap : nullptr},
      source, rest, n);
  // Cleared only after the sampler has read the set through its pointer; clearing it sooner would
  // lose the joints marked by hand.
  animator.pending_writes.clear();
  return pose;
}

void play_skinned(World& world, EntityId entity, const skinned_spawn::SkinnedScene& scene, float dt) {
  // Held here so that the lists outlive any change to the scene component during the writes.
  const auto skeleton = scene.skeleton ? scene.skeleton : std::make_shared<const std::vector<vesk_anim::SkeletonJoint>>();
  const auto clips = scene.clips ? scene.clips : std::make_shared<const std::vector<vesk_anim::AnimClip>>();
  const auto joints = scene.joint_entities ? scene.joint_entities : std::make_shared<const std::vector<EntityId>>();

  // Built from the skeleton and not from the joint entities, whose transforms already hold the
  // previous frame's animation.
  std::vector<std::optional<JointSample>> rest;
  rest.reserve(skeleton->size());
  for (const vesk_anim::SkeletonJoint& joint : *skeleton) rest.emplace_back(sample_of(joint.rest));

  const vesk_anim::AnimatorSource source = vesk_anim::LibrarySource{.skeleton = *skeleton, .clips = *clips};
  const vesk_anim::AnimPose pose =
      evaluate_and_sample(*world.get_mut<Animator>(entity), source, rest, skeleton->size(), dt);

  // The lists may differ in length: 3 joint entities against 5 samples write the first 3 and
  // ignore the rest.
  const std::size_t limit = std::min(joints->size(), pose.samples.size());
  for (std::size_t i = 0; i < limit; ++i) {
    if (pose.written[i] && pose.samples[i]) write_transform(world, (*joints)[i], *pose.samples[i]);
  }
}

// Builds three lists with one entry per node, including nodes without an entity, so that an index
// means the same node in each of them and in the sampled pose.
void bind_gltf(World& world, Animator& animator, const model::GltfAsset& asset,
               const gltf_spawn::GltfSceneInstance& instance) {
  std::vector<NodeEntity> entities;
  std::vector<std::optional<JointSample>> rest;
  std::vector<std::optional<std::string>> names;
  entities.reserve(asset.nodes.size());
  rest.reserve(asset.nodes.size());
  names.reserve(asset.nodes.size());
  for (std::size_t i = 0; i < asset.nodes.size(); ++i) {
    std::optional<EntityId> entity;
    // An index too large for 32 bits counts as not found; narrowing it would wrap round to another
    // node's entity.
    if (i <= std::numeric_limits<std::uint32_t>::max()) {
      entity = plan::entity_for_node(instance.spawned.by_path, static_cast<std::uint32_t>(i));
    }
    entities.push_back(entity ? NodeEntity{.found = true, .entity = *entity} : NodeEntity{});
    // The rest pose is whatever the entity's transform holds now, so binding must come before the
    // first animated write.
    const vesk_math::Transform3d* transform = entity ? world.get<vesk_math::Transform3d>(*entity) : nullptr;
    if (transform != nullptr) {
      const auto* morph = world.get<vesk_render::scene::MorphWeights>(*entity);
      rest.emplace_back(sample_of(*transform, morph ? morph->weights : std::vector<float>{}));
    } else {
      rest.emplace_back(std::nullopt);
    }
    names.push_back(asset.nodes[i].name);
  }
  // A remap made for another model's nodes would move the wrong joints.
  if (animator.remap && animator.remap->node_names != names) animator.remap.reset();
  // Moved only after the remap check above, which still compares these names.
  animator.bound_names = std::move(names);
  animator.node_entities = std::move(entities);
  animator.rest = std::move(rest);
}

void play_gltf(World& world, EntityId entity, const model::GltfAsset& asset,
               const gltf_spawn::GltfSceneInstance& instance, float dt) {
  Animator& animator = *world.get_mut<Animator>(entity);
  // After a respawn the cached ids are stale, and clear_binding must have emptied the list for
  // this to bind again.
  if (!animator.node_entities) bind_gltf(world, animator, asset, instance);

  const vesk_anim::AnimatorSource source = vesk_anim::GltfSource{.animations = asset.animations};
  const std::vector<std::optional<JointSample>> rest = animator.rest;
  const vesk_anim::AnimPose pose = evaluate_and_sample(animator, source, rest, rest.size(), dt);

  // The node list is copied: writing fragments must not depend on the animator staying in place.
  const std::vector<NodeEntity> nodes = *animator.node_entities;
  const std::size_t limit = std::min(nodes.size(), pose.samples.size());
  for (std::size_t i = 0; i < limit; ++i) {
    // Skips nodes without an entity, entries that animation did not write and entries without a
    // sample; those entities keep their current values.
    if (!nodes[i].found || !pose.written[i] || !pose.samples[i]) continue;
    const JointSample& sample = *pose.samples[i];
    write_transform(world, nodes[i].entity, sample);
    // The component is replaced only where it already exists and is never added here.
    if (!sample.weights.empty() && world.get<vesk_render::scene::MorphWeights>(nodes[i].entity) != nullptr) {
      world.get_mut<vesk_render::scene::MorphWeights>(nodes[i].entity)->weights = sample.weights;
    }
  }
}

void play_one(World& world, EntityId entity, float dt) {
  // A skinned scene takes precedence: an entity that also carries a glTF scene plays only the
  // skinned one.
  if (const auto* skinned = world.get<skinned_spawn::SkinnedScene>(entity)) {
    // The copy shares ownership of the lists and stays valid whatever happens to the component
    // while joints are written.
    const skinned_spawn::SkinnedScene scene = *skinned;
    play_skinned(world, entity, scene, dt);
    return;
  }
  const auto* server = vesk_assets::world_asset_server(world);
  const auto* request = world.get<gltf_spawn::GltfScene>(entity);
  // Only bind_gltf reads through this pointer, ahead of the transform writes.
  const auto* instance = world.get<gltf_spawn::GltfSceneInstance>(entity);
  if (server == nullptr || request == nullptr || instance == nullptr) return;
  // Holding the pointer keeps the model's animations alive until play_gltf returns.
  const std::shared_ptr<const model::GltfAsset> asset =
      scene_assets::get_gltf_asset(*server, request->asset.index(), request->asset.generation());
  if (asset == nullptr) return;
  play_gltf(world, entity, *asset, *instance, dt);
}

}  // namespace

void AnimatorSystem::run(World& world, float dt) {
  // Built from the world of the first call and reused for whichever world a later call passes.
  if (!animators_) animators_.emplace(vesk_ecs::Query<vesk_ecs::Read<Animator>>::create(world));
  // The ids are gathered first, so the world is changed only after the query's iteration has
  // ended.
  std::vector<EntityId> entities;
  animators_->for_each(world, [&entities](EntityId entity, const Animator&) { entities.push_back(entity); });
  for (const EntityId entity : entities) play_one(world, entity, dt);
}

}  // namespace vesk_scene::animator
