#pragma once
// The tile-based motion blur's shader: per-row and per-tile velocity maxima (separable), the 3 × 3
// neighbourhood maximum over tiles and the 16-tap depth-aware reconstruction.
#include <string_view>

namespace vesk_render {

std::string_view motion_blur_wgsl();

}  // namespace vesk_render
