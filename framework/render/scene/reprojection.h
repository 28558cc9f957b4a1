#pragma once
// What a scene view asks to keep of the frame before: with `reproject_on` the renderer keeps the
// depth pyramid and reprojects last frame's image for one bounce of screen-space indirect light,
// with `reproject_history` also last frame's colour, and with `reproject_lighting` the lit passes
// read the screen-space visibility (ambient occlusion and indirect light). A draw list without a
// record asks for none of it.
#include <cstdint>

namespace vesk_render::scene {

inline constexpr std::uint32_t reproject_on = 1u << 0;
inline constexpr std::uint32_t reproject_history = 1u << 8;
inline constexpr std::uint32_t reproject_lighting = 1u << 16;

struct ReprojectionSettings {
  std::uint32_t flags = 0;
  // Marching steps the indirect light may spend per pixel; slices follow from it.
  std::uint32_t step_budget = 0;
  float search_radius = 0.0f;  // view units; negative is 0
  float intensity = 0.0f;      // negative is 0
  friend bool operator==(const ReprojectionSettings&, const ReprojectionSettings&) = default;
};
static_assert(sizeof(ReprojectionSettings) == 16);

}  // namespace vesk_render::scene
