/*
 * Does the work around the fixed spring steps: it turns frame time into a step count, takes the
 * model matrix apart, feeds animated transforms in and notes the rotations that come out. The
 * solver carries the state between frames: record_spring_outputs fills last_written, and
 * set_spring_input compares the next animated rotation with it. The rotation from
 * split_model_matrix is handed to each step that run_spring_steps makes.
 */
#include "framework/anim/spring/spring_frame.h"

#include <cmath>

#include "framework/anim/anim_math.h"
#include "framework/anim/spring/spring_step.h"
#include "framework/base/saturating.h"

namespace vesk_anim::spring {

std::uint32_t take_fixed_steps(float& accumulator, float dt) {
  accumulator += max_float(dt, 0.0f);
  std::uint32_t steps = vesk::saturating_cast<std::uint32_t>(std::floor(accumulator / kSpringStep));
  // Only whole steps are taken out and the rest waits for the next frame: 0.04 s is 2.4 steps, so
  // 2 run and about 0.0067 s stays.
  accumulator -= static_cast<float>(steps) * kSpringStep;
  // A frame of 0.11 s holds 6 whole steps; 4 run, and the fraction is dropped along with the other
  // two.
  if (steps > kMaxStepsPerFrame) {
    accumulator = 0.0f;
    steps = kMaxStepsPerFrame;
  }
  return steps;
}

namespace {

// The rotation of an orthonormal column-major basis (columns c0, c1, c2).
Quat rotation_of_basis(Vec3 c0, Vec3 c1, Vec3 c2) {
  const float m00 = c0.x, m10 = c0.y, m20 = c0.z;
  const float m01 = c1.x, m11 = c1.y, m21 = c1.z;
  const float m02 = c2.x, m12 = c2.y, m22 = c2.z;
  // Each branch divides by a root built from the largest component, which keeps the divisor away
  // from zero. A half turn about x has the diagonal (1, -1, -1) and trace -1, so the second branch
  // runs with s = 4 and gives (1, 0, 0, 0).
  const float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return quat_normalise(q);
}

// A column of zero length stays zero rather than becoming NaN.
Vec3 divided_or_zero(Vec3 v, float s) { return s != 0.0f ? vec_scale(v, 1.0f / s) : Vec3{}; }

}  // namespace

ModelTransform split_model_matrix(const vesk_math::Mat4& m) {
  // The first argument of `at` is the column, the second the row.
  const Vec3 c0{m.at(0, 0), m.at(0, 1), m.at(0, 2)};
  const Vec3 c1{m.at(1, 0), m.at(1, 1), m.at(1, 2)};
  const Vec3 c2{m.at(2, 0), m.at(2, 1), m.at(2, 2)};
  const float determinant = vec_dot(c0, vec_cross(c1, c2));
  ModelTransform out;
  out.scale = {vec_length(c0), vec_length(c1), vec_length(c2)};
  // A rotation cannot hold a mirroring, so it goes into the x scale whichever axis was mirrored.
  // The diagonal (1, -2, 1) comes out as scale (-1, 2, 1) with a half turn about z, which
  // multiplies back to the same matrix.
  if (determinant < 0.0f) out.scale.x = -out.scale.x;
  out.rotation = rotation_of_basis(divided_or_zero(c0, out.scale.x), divided_or_zero(c1, out.scale.y),
                                   divided_or_zero(c2, out.scale.z));
  out.translation = {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
  return out;
}

void set_spring_input(SpringSolver& solver, std::size_t joint, const vesk_math::Transform3d& animated) {
  if (joint >= solver.input_locals.size()) return;
  vesk_math::Transform3d input = animated;
  if (joint < solver.last_written.size() && joint < solver.rest.size()) {
    const LastWritten& last = solver.last_written[joint];
    // The test is exact on purpose: an animated rotation that differs at all is taken as it is.
    // Translation and scale are kept from `animated` in both cases.
    if (last.written && animated.rotation == last.rotation) input.rotation = solver.rest[joint].rotation;
  }
  solver.input_locals[joint] = input;
}

void record_spring_outputs(SpringSolver& solver) {
  const std::size_t n = std::min({solver.simulated.size(), solver.work_locals.size(), solver.last_written.size()});
  for (std::size_t i = 0; i < n; ++i) {
    // Joints that are not simulated keep their entry as it was, so their animated rotation is not
    // mistaken for spring output.
    if (!solver.simulated[i]) continue;
    solver.last_written[i] = {.written = true, .rotation = quat_normalise(solver.work_locals[i].rotation)};
  }
}

void run_spring_steps(SpringSolver& solver, const vesk_math::Mat4& model, vesk_math::Vec3 external_force,
                      std::uint32_t steps) {
  // Split once, since the matrix is the same for all steps of the call.
  const Quat model_rotation = split_model_matrix(model).rotation;
  for (std::uint32_t i = 0; i < steps; ++i) spring_bone_step(solver, model, model_rotation, external_force);
}

}  // namespace vesk_anim::spring
