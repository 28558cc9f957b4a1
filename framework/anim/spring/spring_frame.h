#pragma once
// The frame around the fixed spring steps, apart from where the transforms are read and written:
// how many steps a frame runs, the model matrix split into its parts, the animated input of each
// joint, and the rotations a frame hands back.
#include <cstdint>

#include "framework/anim/spring/spring_solver.h"
#include "framework/math/transform.h"

namespace vesk_anim::spring {

inline constexpr std::uint32_t kMaxStepsPerFrame = 4;

// Adds dt (a negative or NaN dt counts as 0) to the unsimulated time and takes whole 1/60 s steps
// out of it. A backlog of more than four steps is dropped with the accumulator set to 0, so a
// stalled frame never makes the springs run to catch up.
std::uint32_t take_fixed_steps(float& accumulator, float dt);

struct ModelTransform {
  vesk_math::Vec3 scale{1.0f, 1.0f, 1.0f};  // column lengths, the first signed by the determinant
  vesk_math::Quat rotation{};
  vesk_math::Vec3 translation{};
  friend bool operator==(const ModelTransform&, const ModelTransform&) = default;
};
ModelTransform split_model_matrix(const vesk_math::Mat4& m);

// Sets joint i's animated input. A rotation exactly equal to the one the springs wrote last is
// taken for their own output still standing, not animation, and replaced by the rest rotation,
// so the springs start each frame from the animated pose instead of feeding back on themselves.
void set_spring_input(SpringSolver& solver, std::size_t joint, const vesk_math::Transform3d& animated);

// Records the normalised rotation of every simulated joint in last_written; those are the
// rotations the frame writes to the joints' transforms.
void record_spring_outputs(SpringSolver& solver);

// Runs `steps` steps under the model matrix with the external force.
void run_spring_steps(SpringSolver& solver, const vesk_math::Mat4& model, vesk_math::Vec3 external_force,
                      std::uint32_t steps);

}  // namespace vesk_anim::spring
