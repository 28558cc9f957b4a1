#pragma once
// Rendering the stylised sky into the faces of an environment cube, one pass per face, with the
// same WGSL rule the sky background uses, so that the image-based lighting sees exactly the sky
// the frame draws. The pass binds group 0: 0 `cube` (x the face, 0..5, y the face size in
// texels; 16 bytes) and 1 `style` (the stylised-sky block, handed over with no disc).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk_render {

inline constexpr std::uint64_t sky_cube_params_size = 16;

// The composed text (entry points `vs_sky_cube` and `fs_sky_cube`), composed once per process
// on first use. It is built in, so a composition failure is a broken build and stops the
// program.
const std::string& sky_cube_source();
// The same text, under the name the image-based lighting fill knows it by.
const std::string& sky_cube_shader_source();

// The unit direction of the cube texel position (u, v) of `face` (taken modulo 6), v growing
// down the rows: the mapping a hardware cube fetch resolves.
std::array<float, 3> cubemap_face_direction(std::uint8_t face, float u, float v);

}  // namespace vesk_render
