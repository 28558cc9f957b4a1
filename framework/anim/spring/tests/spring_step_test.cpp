/*
 * Steps hand-built spring solvers and compares the tails and joint rotations with values worked
 * out by hand. A helper lays a chain along +x with no forces acting on it, and each test adds the
 * one influence it is about, such as gravity, a collider or a limit. The first step creates the
 * chain states, so tests read them after stepping and change the input pose only once they exist.
 * The last test checks that later steps reuse that memory.
 */
#include "framework/anim/spring/spring_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/anim/anim_math.h"
#include "framework/testing/alloc/count_allocations.h"

namespace spring_step_test {

using namespace vesk_anim::spring;
using vesk_math::Mat4;
using vesk_math::Quat;
using vesk_math::Vec3;

// A chain along +x: joint 0 at the origin, each further joint one unit on.
SpringSolver straight_chain(std::size_t joints, ChainJoint params, std::vector<SpringCollider> colliders = {}) {
  // Fills by hand the solver fields that the set-up would otherwise fill. Needs at least one
  // joint, because the last one is marked below.
  SpringSolver solver;
  for (std::size_t i = 0; i < joints; ++i) {
    vesk_anim::SkeletonJoint joint{.name = "joint " + std::to_string(i)};
    if (i > 0) {
      joint.parent = static_cast<std::uint16_t>(i - 1);
      joint.rest.translation = {1.0f, 0.0f, 0.0f};
    }
    solver.joints.push_back(joint);
  }
  // Order and rest pose are derived from the joints, so the joint list has to be complete by now.
  solver.order = vesk_anim::order_joints(solver.joints);
  solver.rest = vesk_anim::rest_transforms(solver.joints);
  // The animated pose starts equal to the rest pose; a test that wants the animation to move
  // writes to it later.
  solver.input_locals = solver.rest;
  SpringChain chain;
  for (std::size_t i = 0; i < joints; ++i) {
    ChainJoint c = params;
    c.joint = static_cast<std::uint16_t>(i);
    chain.joints.push_back(c);
  }
  // The chain lists each collider by index, so all of them act on it.
  for (std::size_t i = 0; i < colliders.size(); ++i) chain.colliders.push_back(i);
  solver.chains = {chain};
  solver.colliders = std::move(colliders);
  solver.simulated.assign(joints, true);
  // The tip has no tail of its own and is not turned. Three joints give the flags true, true,
  // false.
  solver.simulated.back() = false;
  solver.last_written.assign(joints, LastWritten{});
  return solver;
}

// There is no time argument, and the numbers in these tests fit a step of 1/60: a gravity power of
// 60 moves a tail one unit per step, and 0.6 moves it 0.01.
void step(SpringSolver& solver, Vec3 force = {}) { spring_bone_step(solver, Mat4::identity(), Quat{}, force); }

// Where the output rotations put each joint in the world.
std::vector<Vec3> output_positions(SpringSolver solver) {
  // The solver came in by value, so working out world positions here leaves the caller's solver as
  // it was.
  forward_kinematics(solver);
  std::vector<Vec3> positions;
  for (const auto& w : solver.order.world) positions.push_back(w.position);
  return positions;
}

void expect_near(Vec3 a, Vec3 b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Nothing pulls on such a chain, and a drag of 1 carries no movement over, so its tail moves only
// through what a test adds.
const ChainJoint kLimp{.stiffness = 0.0f, .gravity_power = 0.0f, .drag = 1.0f};

TEST(SpringStep, WithoutStiffnessGravityOrVelocityTheChainHoldsItsLastShape) {
  SpringSolver solver = straight_chain(2, kLimp);
  // This step must come before the pose changes: it records the tail at (1, 0, 0). Done
  // afterwards, it would start the tail at the turned position.
  step(solver);
  // The animation swings joint 0 a quarter turn up; the tail stays where it was.
  const float h = std::sqrt(0.5f);
  // Components are x, y, z, w, so this is 90 degrees about z and takes +x to +y.
  solver.input_locals[0].rotation = {0.0f, 0.0f, h, h};
  for (int i = 0; i < 3; ++i) step(solver);
  expect_near(solver.chain_states[0][0].current_tail, {1, 0, 0}, 1e-6f, "tail");
  const Quat r = solver.work_locals[0].rotation;
  // A quaternion and its negative are the same rotation, so w may be 1 or -1. Either means that
  // the solver has undone the quarter turn.
  EXPECT_NEAR(std::fabs(r.w), 1.0f, 1e-6f) << "turned back onto the old tail";
}

TEST(SpringStep, DragScalesTheVelocityCarriedIntoTheNextStep) {
  struct Case {
    float drag;
    float carried;
  };
  // The share carried over is 1 - drag: at drag 0.5 a first movement of -0.01 is followed by one
  // of -0.005.
  for (const Case c : {Case{0.0f, 1.0f}, Case{0.5f, 0.5f}, Case{1.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "drag " << c.drag);
    ChainJoint params = kLimp;
    params.drag = c.drag;
    params.gravity_power = 0.6f;  // one hundredth of a unit in the first step
    SpringSolver solver = straight_chain(2, params);
    step(solver);
    const Vec3 first = vesk_anim::vec_sub(solver.chain_states[0][0].current_tail, solver.chain_states[0][0].prev_tail);
    // With gravity off, the second step can move the tail by carried velocity alone.
    solver.chains[0].joints[0].gravity_power = 0.0f;
    step(solver);
    const Vec3 second = vesk_anim::vec_sub(solver.chain_states[0][0].current_tail, solver.chain_states[0][0].prev_tail);
    // Restoring the bone length shifts y slightly, from -0.01 to about -0.0099995, which the
    // tolerance allows for.
    EXPECT_NEAR(first.y, -0.01f, 1e-4f);
    EXPECT_NEAR(second.y, first.y * c.carried, 1e-4f);
  }
}

// Joint 0 stays at the origin unturned, so under an identity model these offsets are world
// positions. Shape floats that are not given are zero.
SpringCollider collider(ColliderKind kind, Vec3 offset, std::array<float, 4> shape) {
  return {.kind = kind, .offset = offset, .shape = shape, .joint = 0};
}

TEST(SpringStep, CollidersPushTheTailOutOrKeepItIn) {
  // The tail starts at (1, 0, 0); every joint has hit radius 0.1.
  const float s = 1.0f / std::sqrt(1.16f);
  struct Case {
    const char* name;
    SpringCollider collider;
    Vec3 tail;
  };
  // Against the sphere, the tail is 0.2 below the centre and is pushed to 0.5 + 0.1 = 0.6 below
  // it, at (1, -0.4, 0). That is √1.16 from joint 0, so scaling back to length 1 gives about
  // (0.93, -0.37, 0). The capsule's second point is a position of its own, not relative to the
  // first, so its segment passes through that same centre. Plane and inside shapes leave the
  // length changed: 0.2 + 0.1 = 0.3 up, and 0.8 - 0.1 = 0.7 out.
  const std::vector<Case> cases = {
      {"sphere: onto radius + hit radius, then back to bone length",
       collider(ColliderKind::Sphere, {1.0f, 0.2f, 0.0f}, {0.5f}), {s, -0.4f * s, 0.0f}},
      {"capsule: the same from the closest point of its segment",
       collider(ColliderKind::Capsule, {0.5f, 0.2f, 0.0f}, {1.5f, 0.2f, 0.0f, 0.5f}), {s, -0.4f * s, 0.0f}},
      {"plane: exactly onto the offset plane, length not restored",
       collider(ColliderKind::Plane, {0.0f, 0.2f, 0.0f}, {0.0f, 1.0f, 0.0f}), {1.0f, 0.3f, 0.0f}},
      {"inside sphere: pulled in to radius − hit radius",
       collider(ColliderKind::InsideSphere, {0.0f, 0.0f, 0.0f}, {0.8f}), {0.7f, 0.0f, 0.0f}},
      {"inside capsule: the same from the closest point",
       collider(ColliderKind::InsideCapsule, {0.0f, 0.5f, 0.0f}, {0.0f, -0.5f, 0.0f, 0.8f}), {0.7f, 0.0f, 0.0f}},
      {"sphere not reached", collider(ColliderKind::Sphere, {3.0f, 0.0f, 0.0f}, {0.5f}), {1.0f, 0.0f, 0.0f}},
      {"plane behind the tail", collider(ColliderKind::Plane, {0.0f, -0.2f, 0.0f}, {0.0f, 1.0f, 0.0f}), {1.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChainJoint params = kLimp;
    params.hit_radius = 0.1f;
    SpringSolver solver = straight_chain(2, params, {c.collider});
    step(solver);
    expect_near(solver.chain_states[0][0].current_tail, c.tail, 1e-6f, "tail");
  }
}

TEST(SpringStep, WorldCollidersFollowTheModelAndScaleTheirRadiusByTheLargestAxis) {
  ChainJoint params = kLimp;
  params.hit_radius = 0.1f;
  SpringSolver solver = straight_chain(2, params, {collider(ColliderKind::Sphere, {0.5f, 0.1f, 0.0f}, {0.25f})});
  Mat4 model = Mat4::identity();
  // The first index of at() is the column: (0, 0) scales x, and (3, 2) in the next line moves the
  // model along z.
  model.at(0, 0) = 2.0f;  // x doubled, y and z kept
  model.at(3, 2) = 5.0f;
  spring_bone_step(solver, model, Quat{}, {});
  ASSERT_EQ(solver.world_colliders.size(), 1u);
  // The centre goes through the whole matrix: x is 0.5 × 2 and z is 0 + 5. The radius takes the
  // largest axis scale, 0.25 × 2 = 0.5, though y and z are not scaled.
  expect_near(solver.world_colliders[0].centre, {1.0f, 0.1f, 5.0f}, 1e-6f, "centre");
  EXPECT_FLOAT_EQ(solver.world_colliders[0].radius, 0.5f);
  // The tail, at (2, 0, 5), is 1.005 from the centre: beyond 0.5 + 0.1, so untouched.
  expect_near(solver.chain_states[0][0].current_tail, {2.0f, 0.0f, 5.0f}, 1e-6f, "tail");
}

TEST(SpringStep, TurnsEveryJointButTheTipSoChildrenSitOnTheTails) {
  ChainJoint params = kLimp;
  params.gravity_power = 30.0f;
  params.drag = 0.4f;
  SpringSolver solver = straight_chain(3, params);
  // Several steps let the bend travel down the chain, so that both joints have turned by the time
  // they are checked.
  for (int i = 0; i < 5; ++i) step(solver);
  EXPECT_EQ(solver.work_locals[2], solver.input_locals[2]) << "the tip is never turned";
  for (std::size_t j = 0; j < 2; ++j) {
    EXPECT_NE(solver.work_locals[j].rotation, solver.input_locals[j].rotation) << j;
    // A step may write rotations only; bone lengths and scales must stay those of the input pose.
    EXPECT_EQ(solver.work_locals[j].translation, solver.input_locals[j].translation) << j;
    EXPECT_EQ(solver.work_locals[j].scale, solver.input_locals[j].scale) << j;
  }
  // The tails are simulated as points, while the output is rotations. Running the rotations
  // through forward kinematics must put each child on the tail it belongs to, or the visible chain
  // would drift from the simulated one.
  const std::vector<Vec3> positions = output_positions(solver);
  expect_near(positions[1], solver.chain_states[0][0].current_tail, 1e-5f, "joint 1 on the first tail");
  expect_near(positions[2], solver.chain_states[0][1].current_tail, 1e-5f, "joint 2 on the second tail");
  // Guards against a chain that never moved, for which the position checks above would hold as
  // well.
  EXPECT_LT(positions[2].y, -0.1f) << "gravity pulled the chain down";
}

TEST(SpringStep, ConeLimitClampsTheTailToItsRim) {
  struct Case {
    float limit;
    std::optional<float> angle;  // none: as with no limit
  };
  // Unlimited, the tail goes to (1, -1, 0) and back to length 1, about 0.785 rad below the axis. A
  // limit of 0 pins it to the axis and 0.3 stops it at 0.3. From π upwards the cone covers every
  // direction, so no clamp may happen.
  const std::vector<Case> cases = {{0.0f, 0.0f}, {0.3f, 0.3f}, {std::numbers::pi_v<float>, std::nullopt}, {4.0f, std::nullopt}};
  ChainJoint params = kLimp;
  params.gravity_power = 60.0f;  // a full unit down per step, far past 0.3 rad
  SpringSolver unlimited = straight_chain(2, params);
  step(unlimited);
  const Vec3 free_tail = unlimited.chain_states[0][0].current_tail;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit);
    ChainJoint limited = params;
    limited.limit_mode = kConeLimit;
    limited.limit_angle = c.limit;
    SpringSolver solver = straight_chain(2, limited);
    step(solver);
    const Vec3 tail = solver.chain_states[0][0].current_tail;
    if (c.angle) {
      // The chain lies along +x and gravity pulls down, so this is the angle below the rest
      // direction.
      EXPECT_NEAR(std::atan2(-tail.y, tail.x), *c.angle, 1e-5f);
      EXPECT_NEAR(vesk_anim::vec_length(tail), 1.0f, 1e-6f);
    } else {
      // Compared exactly: a limit of π or more must leave the tail alone, without even a rounding
      // difference from a clamp.
      EXPECT_EQ(tail, free_tail);
    }
  }
}

TEST(SpringStep, AWarmedUpStepAllocatesNothing) {
  ChainJoint params = kLimp;
  params.gravity_power = 9.8f;
  params.stiffness = 1.0f;
  params.drag = 0.3f;
  params.hit_radius = 0.05f;
  SpringSolver solver = straight_chain(4, params,
                                       {collider(ColliderKind::Sphere, {1.0f, -0.5f, 0.0f}, {0.3f}),
                                        collider(ColliderKind::Capsule, {2.0f, -1.0f, 0.0f}, {3.0f, -1.0f, 0.0f, 0.2f}),
                                        collider(ColliderKind::Plane, {0.0f, -2.0f, 0.0f}, {0.0f, 1.0f, 0.0f})});
  // A second chain over the same joints and colliders makes sure that more than one chain is
  // covered. Appending a vector's own element is allowed, even when the vector grows.
  solver.chains.push_back(solver.chains[0]);
  {
    // The first step makes the chain states, so the counter is seen to count.
    vesk_testing::CountAllocations first;
    step(solver);
    EXPECT_GT(first.counts().allocations, 0u);
  }
  // Counting starts afresh once the states exist. The force in the loop keeps the chain moving, so
  // the steps do real work.
  vesk_testing::CountAllocations counting;
  for (int i = 0; i < 20; ++i) step(solver, {0.5f, 0.0f, 0.0f});
  EXPECT_EQ(counting.counts().allocations, 0u);
}

}  // namespace spring_step_test
