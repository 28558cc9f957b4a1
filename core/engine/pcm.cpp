#include "core/engine/pcm.h"

#include <algorithm>
#include <cmath>

namespace murmel {

std::int16_t to_pcm16(float sample) {
  if (std::isnan(sample)) return 0;
  const float clamped = std::clamp(sample, -1.0f, 1.0f);
  // The product is computed in float, as the scale of the recording format prescribes; std::round
  // rounds halves away from zero.
  const float scaled = std::round(clamped * 32767.0f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::vector<std::int16_t> to_pcm16(std::span<const float> samples) {
  std::vector<std::int16_t> out;
  out.reserve(samples.size());
  for (float s : samples) out.push_back(to_pcm16(s));
  return out;
}

}  // namespace murmel
