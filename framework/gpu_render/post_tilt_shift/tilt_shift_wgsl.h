#pragma once
// The tilt-shift blur's shader: a separable Gaussian whose radius grows with the distance from a
// focus band (horizontal pass, then vertical with the saturation step). It reads no depth.
#include <string_view>

namespace vesk_render {

std::string_view tilt_shift_wgsl();

}  // namespace vesk_render
