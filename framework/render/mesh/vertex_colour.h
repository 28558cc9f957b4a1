#pragma once
// Vertex colours reach the GPU as sRGB RGBA8 words, red in the low byte and alpha in the high one.
#include <array>
#include <cstdint>

namespace vesk_render::mesh {

// Red, green and blue go through the sRGB curve (a non-finite channel gives 0), alpha stays linear
// (a non-finite alpha gives 255). Every channel is clamped to [0, 1] first and rounded half up.
std::uint32_t pack_vertex_colour(const std::array<float, 4>& linear_rgba);

}  // namespace vesk_render::mesh
