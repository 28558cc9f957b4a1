/*
 * Scales the fixed bar weights by a level to give the heights of a meter.
 */
#include "app/ui/view/level_bars.h"

#include <algorithm>
#include <cmath>

namespace murmel_app::ui::view {

std::array<float, LEVEL_BAR_COUNT> bar_heights(float level) {
  // NaN is tested first because std::clamp would hand it back unchanged.
  const float held = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
  std::array<float, LEVEL_BAR_COUNT> heights{};
  for (std::size_t i = 0; i < LEVEL_BAR_COUNT; ++i) heights[i] = LEVEL_BAR_WEIGHTS[i] * held * 17.0f + 3.0f;
  return heights;
}

}  // namespace murmel_app::ui::view
