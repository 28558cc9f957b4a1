#pragma once
// Screen-space ambient occlusion with one bounce of indirect diffuse: the visibility-bitmask march
// ("fs_visibility") and its depth-aware denoise ("fs_denoise"), both writing Rgba16Float
// (rgb indirect light, alpha ambient visibility).
#include <string_view>

namespace vesk_render {

std::string_view visibility_wgsl();

}  // namespace vesk_render
