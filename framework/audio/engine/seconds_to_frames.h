#pragma once
// Every duration argument of the engine becomes a frame count at the engine rate this way.
#include <cmath>
#include <cstdint>

#include "framework/base/saturating.h"

namespace vesk_audio {

// Zero, negative, infinite and NaN durations are 0 frames; the rest round half away from zero
// and stop at u32::MAX.
inline std::uint32_t seconds_to_frames(float seconds, std::uint32_t sample_rate) {
  if (!(seconds > 0.0f) || !std::isfinite(seconds)) return 0;
  return vesk::saturating_cast<std::uint32_t>(std::round(static_cast<double>(seconds) * sample_rate));
}

}  // namespace vesk_audio
