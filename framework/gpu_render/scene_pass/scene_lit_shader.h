#pragma once
// The WGSL of the lit scene program (and, with OUTLINE, the inverted-hull outlines).
#include <string>

namespace vesk_render {

// Joined once from its parts (scene_lit_shader_parts.h).
const std::string& scene_lit_wgsl();

}  // namespace vesk_render
