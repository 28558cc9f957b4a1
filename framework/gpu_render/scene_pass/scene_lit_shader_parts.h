#pragma once
// The lit scene program's WGSL by role; scene_lit_shader.cpp joins them into one source. Module
// scope in WGSL is order-free, so each part only has to be present once.
#include <string_view>

namespace vesk_render::scene_lit_parts {

// Imports, bindings, varyings and the vertex entry points.
extern const std::string_view vertex;
// The split-sum lookup, environment, volume, direct lobes and the probe grid.
extern const std::string_view shading;
// Decals, the UV1 tangent frame, mapped normals and the 2D-light rows.
extern const std::string_view surface;
// Contact shadows and local reflections (probe maps, screen-space trace).
extern const std::string_view reflections;
// The banded toon model.
extern const std::string_view toon;
// fs_main.
extern const std::string_view fragment;
// The inverted-hull outline entry points.
extern const std::string_view outline;

}  // namespace vesk_render::scene_lit_parts
