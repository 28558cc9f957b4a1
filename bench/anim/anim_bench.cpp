/*
 * Times pose sampling and spring bones, each next to a cheaper baseline. The pose benchmarks share
 * the clips of wave_clip: one samples a layered animator, the other blends two fixed keys per
 * joint. The spring benchmarks share spring_rig: one runs a full step, the other forward
 * kinematics alone. The rigs are built before the timed loops.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <fmt/format.h>

#include "framework/anim/anim_math.h"
#include "framework/anim/clip_sampling.h"
#include "framework/anim/spring/spring_step.h"

namespace {

using vesk_math::Quat;
using vesk_math::Vec3;

// wave_clip counts joints in a uint16_t, so this must stay at or below 65,535 or its loop would
// never end.
constexpr std::size_t kJoints = 100;
// At least 12 are needed, because the two-key benchmark reads keys 10 and 11.
constexpr std::size_t kKeys = 60;

vesk_anim::AnimClip wave_clip(const char* name, float phase) {
  vesk_anim::AnimClip clip{.name = name, .duration = 2.0f, .looping = true};
  for (std::uint16_t j = 0; j < kJoints; ++j) {
    vesk_anim::JointTrack track{.joint = j};
    for (std::size_t k = 0; k < kKeys; ++k) {
      // Spreads the keys evenly from 0 to the clip's full 2 seconds: key 0 is at 0, key 59 at 2.0,
      // with about 0.034 between neighbours.
      const float t = 2.0f * static_cast<float>(k) / static_cast<float>(kKeys - 1);
      // The angle stays within 0.5 either way, and each joint runs 0.1 ahead of the one before, so
      // the tracks differ.
      const float angle = std::sin(t * 3.0f + phase + static_cast<float>(j) * 0.1f) * 0.5f;
      // Sine and cosine of one angle make a unit quaternion about z. It turns by twice that angle,
      // at most 1 radian.
      track.keys.push_back({.time = t,
                            .transform = {.translation = {0.0f, 0.1f * static_cast<float>(j), 0.0f},
                                          .rotation = {0.0f, 0.0f, std::sin(angle), std::cos(angle)}}});
    }
    clip.tracks.push_back(std::move(track));
  }
  return clip;
}

// One chain of 100 joints, three clips and two layers. The states refer to clips by name, so the
// names given to wave_clip and to the state helper must agree.
struct PoseRig {
  std::vector<vesk_anim::SkeletonJoint> skeleton;
  std::vector<vesk_anim::AnimClip> clips;
  std::vector<std::optional<vesk_anim::JointSample>> rest;
  std::vector<vesk_anim::AnimatorLayer> layers;

  PoseRig() {
    for (std::size_t j = 0; j < kJoints; ++j) {
      vesk_anim::SkeletonJoint joint{.name = fmt::format("j{}", j)};
      // Joint 0 keeps no parent, and the others hang from the joint before, so parents come ahead
      // of children.
      if (j > 0) joint.parent = static_cast<std::uint16_t>(j - 1);
      skeleton.push_back(joint);
      rest.push_back(vesk_anim::JointSample{});
    }
    clips = {wave_clip("walk", 0.0f), wave_clip("run", 1.0f), wave_clip("wave", 2.0f)};
    const auto state = [](const char* name, float weight, float time) {
      return vesk_anim::AnimatorState{.motion = vesk_anim::Clip{vesk_anim::ClipName{name}}, .time = time, .weight = weight};
    };
    // The base layer fades from walk into run; the upper layer plays wave over the first half.
    std::vector<float> mask(kJoints, 0.0f);
    // Joints 0 to 49 get 1 and joints 50 to 99 stay at 0.
    for (std::size_t j = 0; j < kJoints / 2; ++j) mask[j] = 1.0f;
    layers = {
        {.states = {state("walk", 0.4f, 0.7f), state("run", 0.6f, 0.3f)}, .fade_duration = 0.5f, .fade_easing = 0},
        {.states = {state("wave", 1.0f, 1.1f)}, .joint_mask = mask, .weight = 0.8f},
    };
  }
  vesk_anim::AnimatorSource source() const { return vesk_anim::LibrarySource{skeleton, clips}; }
};

void BM_AnimatorPose(benchmark::State& state) {
  PoseRig rig;
  float time = 0.0f;
  for (auto _ : state) {
    // Moves the "run" state alone, wrapping at the clip length of 2 seconds; "walk" and "wave"
    // keep their times. A changing time keeps the sampled pose from being the same in each
    // iteration.
    rig.layers[0].states[1].time = time;
    time = std::fmod(time + 0.016f, 2.0f);
    auto pose = vesk_anim::sample_animator_pose({.layers = rig.layers}, rig.source(), rig.rest, kJoints);
    benchmark::DoNotOptimize(pose);
  }
}
BENCHMARK(BM_AnimatorPose);

// The floor: each joint lerps between two fixed keys, no search, no layers.
void BM_TwoKeyLerpPerJoint(benchmark::State& state) {
  const PoseRig rig;
  std::vector<vesk_math::Transform3d> out(kJoints);
  float f = 0.0f;
  for (auto _ : state) {
    f = std::fmod(f + 0.01f, 1.0f);
    for (std::size_t j = 0; j < kJoints; ++j) {
      const auto& a = rig.clips[0].tracks[j].keys[10].transform;
      const auto& b = rig.clips[0].tracks[j].keys[11].transform;
      out[j].translation = vesk_anim::vec_lerp(a.translation, b.translation, f);
      // A weighted sum of two unit quaternions is shorter than 1, so it is normalised.
      // Neighbouring keys lie close together, so no sign flip is needed before blending.
      out[j].rotation = vesk_anim::quat_normalise(
          vesk_anim::quat_add(vesk_anim::quat_scale(a.rotation, 1.0f - f), vesk_anim::quat_scale(b.rotation, f)));
      out[j].scale = vesk_anim::vec_lerp(a.scale, b.scale, f);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoKeyLerpPerJoint);

// A root, then 20 chains of 8 joints hanging from it, with 10 spheres and capsules on the root.
vesk_anim::spring::SpringSolver spring_rig() {
  using namespace vesk_anim::spring;
  SpringSolver solver;
  solver.joints.push_back({.name = "root"});
  for (std::size_t c = 0; c < 20; ++c) {
    SpringChain chain;
    for (std::size_t j = 0; j < 8; ++j) {
      // Taken before the push, so it is the new joint's own index: 1 + 8c + j, for example 20 for
      // chain 2, joint 3. The rig ends with 161 joints.
      const auto index = static_cast<std::uint16_t>(solver.joints.size());
      vesk_anim::SkeletonJoint joint{.name = fmt::format("c{}j{}", c, j)};
      joint.parent = j == 0 ? std::uint16_t{0} : static_cast<std::uint16_t>(index - 1);
      // The first joints stand on a circle of radius 1 around the root at height 1; the others
      // hang 0.2 below their parent, slightly forward.
      joint.rest.translation = j == 0 ? Vec3{std::cos(static_cast<float>(c)), 1.0f, std::sin(static_cast<float>(c))}
                                      : Vec3{0.0f, -0.2f, 0.05f};
      solver.joints.push_back(joint);
      chain.joints.push_back({.hit_radius = 0.02f, .stiffness = 1.0f, .gravity_power = 1.0f, .drag = 0.4f, .joint = index});
    }
    // Refers by index to the ten colliders added after this loop, so both counts must stay equal.
    for (std::uint64_t k = 0; k < 10; ++k) chain.colliders.push_back(k);
    solver.chains.push_back(std::move(chain));
  }
  for (std::size_t k = 0; k < 10; ++k) {
    const float a = static_cast<float>(k);
    solver.colliders.push_back({.kind = k % 2 == 0 ? ColliderKind::Sphere : ColliderKind::Capsule,
                                .offset = {std::cos(a) * 0.5f, 0.2f * a - 1.0f, std::sin(a) * 0.5f},
                                .shape = {0.1f, 0.3f, 0.0f, 0.15f},
                                .joint = 0});
  }
  // Order and rest pose are derived from the joint list, so they are computed after the last joint
  // is added.
  solver.order = vesk_anim::order_joints(solver.joints);
  solver.rest = vesk_anim::rest_transforms(solver.joints);
  solver.input_locals = solver.rest;
  return solver;
}

void BM_SpringBoneStep(benchmark::State& state) {
  auto solver = spring_rig();
  const auto model = vesk_math::Mat4::identity();
  for (auto _ : state) {
    vesk_anim::spring::spring_bone_step(solver, model, Quat{}, Vec3{0.1f, 0.0f, 0.0f});
    benchmark::DoNotOptimize(solver.work_locals.data());
  }
  // Iterations are divided by 1000 and then, as a rate, by seconds: 2,000,000 steps in one second
  // show as 2,000 per millisecond.
  state.counters["steps_per_ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpringBoneStep);

void BM_ForwardKinematicsOnly(benchmark::State& state) {
  auto solver = spring_rig();
  // No spring step runs here to fill the working transforms, so they are set once from the rest
  // pose.
  solver.work_locals = solver.input_locals;
  for (auto _ : state) {
    vesk_anim::spring::forward_kinematics(solver);
    benchmark::DoNotOptimize(solver.order.world.data());
  }
  state.counters["steps_per_ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ForwardKinematicsOnly);

}  // namespace
