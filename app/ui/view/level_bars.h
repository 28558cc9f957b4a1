#pragma once
// The seven bar heights of a level meter, shared by the overlay's meter and the microphone block
// of the settings page.
#include <array>
#include <cstddef>

namespace murmel_app::ui::view {

inline constexpr std::size_t LEVEL_BAR_COUNT = 7;
// The middle bar moves most, so the meter reads as a voice rather than a bar chart.
inline constexpr std::array<float, LEVEL_BAR_COUNT> LEVEL_BAR_WEIGHTS{0.45f, 0.7f, 0.9f, 1.0f, 0.9f, 0.7f, 0.45f};

// Bar i is weight_i × level × 17 + 3 points high, the level held to 0..1 (NaN counts as 0, so a
// broken level reading shows an idle meter instead of bars of no height).
std::array<float, LEVEL_BAR_COUNT> bar_heights(float level);

}  // namespace murmel_app::ui::view
