#pragma once
// Spring-bone motion of the glTF scene spawned under an entity. It starts unbuilt: the secondary
// motion system builds the solver from the model on its next run, and a respawn of the scene
// returns it to that state so the solver is built again for the new entities. A set-up that was
// refused stays refused until then, so a model the springs cannot use costs one attempt only.
#include <optional>

#include "framework/anim/spring/spring_solver.h"
#include "framework/base/type_identity.h"
#include "framework/math/vector.h"

namespace vesk_scene::secondary_motion {

struct SecondaryMotion {
  // Absent while unbuilt or refused.
  std::optional<vesk_anim::spring::SpringSolver> solver{};
  // Why the set-up was refused; while present the set-up is not tried again.
  std::optional<vesk_anim::spring::SpringSetupError> error{};
  // World-space force added to every joint's gravity term, per second.
  vesk_math::Vec3 external_force{};
  // Time not yet simulated, in seconds: less than one fixed step between frames.
  float accumulator = 0.0f;

  bool built() const { return solver.has_value(); }
  // Back to unbuilt: the next run sets up again, a refused component included. The force and the
  // time not yet simulated stay.
  void reset_unbuilt() {
    solver.reset();
    error.reset();
  }
};

}  // namespace vesk_scene::secondary_motion

template <>
struct vesk::TypeName<vesk_scene::secondary_motion::SecondaryMotion>
    : vesk::NamedAs<"vesk_scene::secondary_motion::SecondaryMotion"> {};
