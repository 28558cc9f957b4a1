/*
 * Compares running the animator system over a world of 200 skinned characters with sampling the
 * same number of poses from plain animators. Both use one chain skeleton, one looping clip and the
 * start times from swaying(), and advance by 0.016 seconds per iteration. Items are characters, so
 * the gap between the two rates shows what the system adds around the sampling.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/anim/clip_sampling.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"
#include "framework/scene/animator/animator_system.h"
#include "framework/scene/animator/skinned_scene.h"

namespace {

constexpr std::size_t kCharacters = 200;
constexpr std::size_t kJoints = 50;
constexpr std::size_t kKeys = 60;

std::shared_ptr<const std::vector<vesk_anim::SkeletonJoint>> chain_skeleton() {
  auto joints = std::make_shared<std::vector<vesk_anim::SkeletonJoint>>(kJoints);
  // Starts at 1 because joint 0 is the root: it keeps its default parent and rest, and j - 1 would
  // wrap around at 0.
  for (std::size_t j = 1; j < kJoints; ++j) {
    (*joints)[j].parent = static_cast<std::uint16_t>(j - 1);
    (*joints)[j].rest.translation = {0.0f, 0.1f, 0.0f};
  }
  return joints;
}

std::shared_ptr<const std::vector<vesk_anim::AnimClip>> sway_clips() {
  vesk_anim::AnimClip clip{.name = "sway", .duration = 2.0f, .looping = true};
  for (std::uint16_t j = 0; j < kJoints; ++j) {
    vesk_anim::JointTrack track{.joint = j};
    for (std::size_t k = 0; k < kKeys; ++k) {
      // Key 0 falls on 0 and key 59 on 2.0, the clip's duration, so the keys cover the whole loop.
      const float t = 2.0f * static_cast<float>(k) / static_cast<float>(kKeys - 1);
      const float angle = std::sin(t * 3.0f + static_cast<float>(j) * 0.1f) * 0.25f;
      // A unit quaternion about z that turns by twice the angle, so at most 0.5 radians. The
      // translation equals the rest offset of the joints after the root.
      track.keys.push_back({.time = t,
                            .transform = {.translation = {0.0f, 0.1f, 0.0f},
                                          .rotation = {0.0f, 0.0f, std::sin(angle), std::cos(angle)}}});
    }
    clip.tracks.push_back(std::move(track));
  }
  return std::make_shared<std::vector<vesk_anim::AnimClip>>(std::vector<vesk_anim::AnimClip>{std::move(clip)});
}

vesk_scene::animator::Animator swaying(std::size_t character) {
  vesk_scene::animator::Animator animator;
  animator.play(0, vesk_anim::Clip{vesk_anim::ClipName{"sway"}}, true);
  // Comes after play, which puts the state in layer 0. Start times run from 0 to 1.9 seconds and
  // repeat after 20 characters: character 23 starts at 0.3, so the crowd does not sample one
  // single time.
  animator.layers[0].states[0].time = static_cast<float>(character % 20) * 0.1f;
  return animator;
}

void BM_AnimatorSystem200Skinned(benchmark::State& state) {
  vesk_ecs::World world;
  const auto skeleton = chain_skeleton();
  const auto clips = sway_clips();
  for (std::size_t c = 0; c < kCharacters; ++c) {
    auto joints = std::make_shared<std::vector<vesk_ecs::EntityId>>();
    // One entity per joint, pushed in skeleton order so that position j stands for joint j. That
    // makes 10,000 joint entities beside the 200 characters, while the skeleton and the clips are
    // shared by all of them.
    for (std::size_t j = 0; j < kJoints; ++j) joints->push_back(world.spawn(vesk_math::Transform3d{}));
    const vesk_ecs::EntityId character = world.spawn(swaying(c));
    (void)world.insert(character, vesk_scene::skinned_spawn::SkinnedScene{skeleton, clips, joints});
  }
  vesk_scene::animator::AnimatorSystem system;
  for (auto _ : state) {
    system.run(world, 0.016f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCharacters));
}
BENCHMARK(BM_AnimatorSystem200Skinned);

// The floor: the same 200 poses sampled from plain layer lists, with no world to read or write.
void BM_SamplePosesWithoutTheWorld(benchmark::State& state) {
  const auto skeleton = chain_skeleton();
  const auto clips = sway_clips();
  std::vector<std::optional<vesk_anim::JointSample>> rest;
  for (const auto& joint : *skeleton) {
    // Rest samples are copied from the skeleton joint by joint, so the list has the kJoints
    // entries that the sampling call is told to expect.
    rest.emplace_back(vesk_anim::JointSample{.rotation = joint.rest.rotation,
                                             .translation = joint.rest.translation,
                                             .scale = joint.rest.scale});
  }
  std::vector<vesk_scene::animator::Animator> animators;
  for (std::size_t c = 0; c < kCharacters; ++c) animators.push_back(swaying(c));
  // Built once, outside the timed loop, so setting up the source is not part of the measurement.
  const vesk_anim::AnimatorSource source = vesk_anim::LibrarySource{*skeleton, *clips};
  for (auto _ : state) {
    for (auto& animator : animators) {
      auto& s = animator.layers[0].states[0];
      // No system advances the time here, so it is done by hand and wrapped at the clip length:
      // 1.99 goes to 2.006 and back to 0.006.
      s.time = std::fmod(s.time + 0.016f, 2.0f);
      auto pose = vesk_anim::sample_animator_pose({.layers = animator.layers}, source, rest, kJoints);
      benchmark::DoNotOptimize(pose);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCharacters));
}
BENCHMARK(BM_SamplePosesWithoutTheWorld);

}  // namespace
