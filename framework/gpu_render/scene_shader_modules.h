#pragma once
// The texts of the scene renderer's shader library modules (shader_library.h registers them).
// Their layouts are the contract between the CPU code that fills the scene buffers and every
// scene program; their functions are the GPU twins of the CPU rules where those exist.
#include <string_view>

namespace vesk_render::scene_modules {

// Frame block, geometry and materials (scene_geometry_modules.cpp).
extern const std::string_view scene_view;
extern const std::string_view scene_table;
extern const std::string_view instance;
extern const std::string_view vertex_pack;
extern const std::string_view morph;
extern const std::string_view skin_palette;
extern const std::string_view material;
extern const std::string_view procedural_material;

// Lighting, shadows, sky and screen space, and the octahedral mapping (scene_lighting_modules.cpp).
extern const std::string_view lights;
extern const std::string_view shadows;
extern const std::string_view ddgi;
extern const std::string_view atmosphere;
extern const std::string_view stylised_sky;
extern const std::string_view lut_pack;
extern const std::string_view scene_depth;
extern const std::string_view hiz;

// Unit directions folded onto the unit square, y the fold axis (reflection probes, probe maps).
extern const std::string_view octahedral;

}  // namespace vesk_render::scene_modules
