#pragma once
// The plain colours the paint tests draw with and look for in the ops.
#include "framework/math/colour.h"

namespace vesk_paint_testing {

inline constexpr vesk_math::Srgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr vesk_math::Srgba kBlue{0.0f, 0.0f, 1.0f, 1.0f};

}  // namespace vesk_paint_testing
