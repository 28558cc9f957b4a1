#pragma once
// The special floats that the layout, paint and style tests feed in, and a float's bits for the
// checks that tell -0.0 from 0.0 or one NaN from another.
#include <bit>
#include <cstdint>
#include <limits>

namespace vesk_ui_test_floats {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

}  // namespace vesk_ui_test_floats
