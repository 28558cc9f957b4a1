#pragma once
// The WGSL of the depth-only scene programs: shadow casters and the opaque prepass.
#include <string_view>

namespace vesk_render {

extern const std::string_view scene_shadow_wgsl;
extern const std::string_view scene_prepass_wgsl;

}  // namespace vesk_render
