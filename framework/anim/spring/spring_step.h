#pragma once
// One fixed 1/60 s step of the spring bones: each chain joint's tail integrated under inertia,
// drag, stiffness and gravity, kept at bone length, limited to a cone, pushed out of (or kept
// inside) colliders, and the joint turned towards it with the turn carried down the chain.
#include "framework/anim/spring/spring_solver.h"
#include "framework/math/vector.h"

namespace vesk_anim::spring {

inline constexpr float kSpringStep = 1.0f / 60.0f;

// Runs one step on `solver` from its input_locals under the model matrix `model` (whose rotation
// part is `model_rotation`) and the external force, leaving the new joint rotations in
// work_locals. Only rotations of non-tip chain joints change.
void spring_bone_step(SpringSolver& solver, const vesk_math::Mat4& model, vesk_math::Quat model_rotation,
                      vesk_math::Vec3 external_force);

// Forward kinematics alone: fills solver.order.world from work_locals in joint order.
void forward_kinematics(SpringSolver& solver);

}  // namespace vesk_anim::spring
