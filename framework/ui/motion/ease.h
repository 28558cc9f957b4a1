#pragma once
// The curves every animated value is shaped by: linear progress in, eased progress out. Surface
// states, tweens, springs and the canvas's transition effects evaluate the same functions, so a
// CPU-painted and a GPU-painted frame agree to single-precision rounding.
#include "framework/ui/style/enums.h"
#include "framework/ui/style/motion.h"

namespace vesk_ui {

// Eased progress for linear progress `t`; a NaN t counts as 0, any other is held to 0..1.
float ease(const MotionCurve& curve, float t);
// The "in" form of a named easing family; `t` is already in 0..1.
float ease_named_curve(EasingFamily family, float t);

struct SpringState {
  float x = 0.0f;  // displacement from the rest point
  float v = 0.0f;  // velocity
  bool operator==(const SpringState&) const = default;
};
// A damped spring `t` seconds (negative counts as 0) after it starts at (x_start, v_start):
// computed in double precision, returned in single.
SpringState spring_step(const SpringParams& params, float x_start, float v_start, float t);

}  // namespace vesk_ui
