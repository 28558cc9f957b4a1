#pragma once
// The WGSL of the lit scene program (and, with OUTLINE, the inverted-hull outlines).
#include <string_view>

namespace vesk_render {

extern const std::string_view scene_lit_wgsl;

}  // namespace vesk_render
