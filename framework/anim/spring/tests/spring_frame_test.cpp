/*
 * Tests the per-frame work around the spring step: counting fixed steps from frame times,
 * splitting the model matrix, choosing each joint's input rotation and recording what the springs
 * wrote. The first two run tables of cases through plain functions. The last two share a
 * hand-filled three-joint solver and check the loop between them, in which a recorded output is
 * recognised when it comes back as input.
 */
#include "framework/anim/spring/spring_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/anim/anim_math.h"

namespace spring_frame_test {

using namespace vesk_anim::spring;
using vesk_math::Quat;

TEST(SpringFrame, FixedStepsPerFrameDropABacklogBeyondFour) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<float> frames;
    std::vector<std::uint32_t> steps;
    float accumulator_after;
  };
  // A backlog is dropped only if a whole step is still due after four: 0.1 s holds six steps, so
  // four run and the accumulator goes to 0, while 4/60 + 0.001 keeps its 0.001. Two frames of 0.01
  // reach 0.02, which runs one step and leaves about 0.0033.
  const std::vector<Case> cases = {
      {"1/60 runs one step a frame", {1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f}, {1, 1, 1}, 0.0f},
      {"0.1 runs four and drops the rest", {0.1f}, {4}, 0.0f},
      {"0 runs none, also on the first frame", {0.0f, 0.0f}, {0, 0}, 0.0f},
      {"-1 counts as 0", {0.01f, -1.0f}, {0, 0}, 0.01f},
      {"NaN counts as 0", {0.01f, nan}, {0, 0}, 0.01f},
      {"fractions carry over", {0.01f, 0.01f}, {0, 1}, 0.02f - 1.0f / 60.0f},
      {"four steps exactly are kept", {4.0f / 60.0f + 0.001f}, {4}, 0.001f},
      {"an infinite step is dropped", {inf, 1.0f / 60.0f}, {4, 1}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One accumulator serves all frames of a case, so what a frame leaves behind shows in the next
    // count. After the infinite frame it must be finite again for the following frame to give 1.
    float accumulator = 0.0f;
    std::vector<std::uint32_t> steps;
    for (const float dt : c.frames) steps.push_back(take_fixed_steps(accumulator, dt));
    EXPECT_EQ(steps, c.steps);
    EXPECT_NEAR(accumulator, c.accumulator_after, 1e-6f);
  }
}

vesk_math::Mat4 matrix_of(const vesk_math::Transform3d& t) { return vesk_math::transform3d_to_mat4(t); }

TEST(SpringFrame, ModelMatrixSplitsIntoSignedScaleRotationAndTranslation) {
  const float h = std::sqrt(0.5f);
  // Sine and cosine of 45 degrees, the half angle, make a quarter turn about z.
  const Quat quarter_z{0.0f, 0.0f, h, h};
  struct Case {
    const char* name;
    vesk_math::Transform3d transform;
    ModelTransform expected;
  };
  // A mirror can be put on any axis if the rotation makes up for it. Scale (1, -1, 1) equals a
  // half turn about z, diag(-1, -1, 1), times scale (-1, 1, 1), hence the rotation {0, 0, 1, 0} in
  // the last case.
  const std::vector<Case> cases = {
      {"identity", {}, {}},
      {"moved, turned and scaled", {.translation = {1, 2, 3}, .rotation = quarter_z, .scale = {2, 3, 4}},
       {.scale = {2, 3, 4}, .rotation = quarter_z, .translation = {1, 2, 3}}},
      {"mirrored in x: the first scale carries the sign", {.rotation = quarter_z, .scale = {-2, 3, 4}},
       {.scale = {-2, 3, 4}, .rotation = quarter_z}},
      {"a flattened axis stays zero, not NaN", {.scale = {0, 1, 1}}, {.scale = {0, 1, 1}}},
      {"mirrored in y: still the first scale", {.scale = {1, -1, 1}},
       {.scale = {-1, 1, 1}, .rotation = {0, 0, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModelTransform split = split_model_matrix(matrix_of(c.transform));
    EXPECT_NEAR(split.scale.x, c.expected.scale.x, 1e-6f);
    EXPECT_NEAR(split.scale.y, c.expected.scale.y, 1e-6f);
    EXPECT_NEAR(split.scale.z, c.expected.scale.z, 1e-6f);
    // q and −q are one rotation.
    EXPECT_NEAR(std::fabs(vesk_anim::quat_dot(split.rotation, c.expected.rotation)), 1.0f, 1e-6f);
    EXPECT_EQ(split.translation, c.expected.translation);
  }
}

// A chain a, b, c with c as the tip, filled in directly. It has no chains or colliders, which is
// enough for tests that run no step.
SpringSolver three_joint_solver() {
  SpringSolver solver;
  solver.joints = {{.name = "a"}, {.name = "b", .parent = 0}, {.name = "c", .parent = 1}};
  // A rest rotation other than the identity, so that falling back to rest can be told from a plain
  // reset.
  solver.joints[1].rest.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
  solver.order = vesk_anim::order_joints(solver.joints);
  solver.rest = vesk_anim::rest_transforms(solver.joints);
  solver.input_locals = solver.rest;
  solver.work_locals = solver.rest;
  solver.simulated = {true, true, false};
  solver.last_written.assign(3, LastWritten{});
  return solver;
}

TEST(SpringFrame, AnInputEqualToTheLastOutputFallsBackToTheRestRotation) {
  SpringSolver solver = three_joint_solver();
  // Already of unit length (0.0784 + 0.9216 = 1), as a recorded output would be.
  const Quat written{0.0f, 0.0f, 0.28f, 0.96f};
  solver.last_written[1] = {.written = true, .rotation = written};
  struct Case {
    const char* name;
    Quat animated;
    Quat input;
  };
  // The match is exact: 0.9600001f differs from 0.96f by a few of the smallest float steps and
  // already counts as animation. A match means that nothing animated the joint since, and taking
  // the springs' own result as the pose would add their turn again each frame.
  const std::vector<Case> cases = {
      {"the springs' own rotation still standing", written, {0.0f, 0.6f, 0.0f, 0.8f}},
      {"an animated rotation", {0.0f, 0.0f, 0.6f, 0.8f}, {0.0f, 0.0f, 0.6f, 0.8f}},
      {"one component apart", {0.0f, 0.0f, 0.28f, 0.9600001f}, {0.0f, 0.0f, 0.28f, 0.9600001f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_spring_input(solver, 1, {.translation = {0, 5, 0}, .rotation = c.animated, .scale = {2, 2, 2}});
    EXPECT_EQ(solver.input_locals[1].rotation, c.input);
    // Only the rotation falls back; translation and scale come through in all cases.
    EXPECT_EQ(solver.input_locals[1].translation, (vesk_math::Vec3{0, 5, 0}));
    EXPECT_EQ(solver.input_locals[1].scale, (vesk_math::Vec3{2, 2, 2}));
  }
  // Nothing written yet: the same rotation is animation.
  set_spring_input(solver, 0, {.rotation = {}});
  EXPECT_EQ(solver.input_locals[0].rotation, Quat{});
}

TEST(SpringFrame, OutputsAreTheNormalisedRotationsOfSimulatedJointsOnly) {
  SpringSolver solver = three_joint_solver();
  solver.work_locals[0].rotation = {0.0f, 0.0f, 0.0f, 2.0f};
  // Length 5, so the recorded rotation must be (0, 0.6, 0, 0.8).
  solver.work_locals[1].rotation = {0.0f, 3.0f, 0.0f, 4.0f};
  // The tip gets a rotation unlike the default, so that recording it by mistake would show in the
  // last check.
  solver.work_locals[2].rotation = {1.0f, 0.0f, 0.0f, 0.0f};
  record_spring_outputs(solver);
  EXPECT_EQ(solver.last_written[0], (LastWritten{true, {0, 0, 0, 1}}));
  EXPECT_EQ(solver.last_written[1].written, true);
  EXPECT_FLOAT_EQ(solver.last_written[1].rotation.y, 0.6f);
  EXPECT_FLOAT_EQ(solver.last_written[1].rotation.w, 0.8f);
  EXPECT_EQ(solver.last_written[2], LastWritten{}) << "a tip is never written";
}

}  // namespace spring_frame_test
