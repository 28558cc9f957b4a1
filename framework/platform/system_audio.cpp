#include "framework/platform/system_audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vesk_platform {

DuckPort next_duck_port() {
  static std::atomic<DuckPort> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

bool volumes_equal(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(std::fabs(a[i] - b[i]) < 0.01f)) return false;
  }
  return true;
}

bool operator==(const AudioLevel& a, const AudioLevel& b) { return a.muted == b.muted && volumes_equal(a.volumes, b.volumes); }

AudioLevel combined_level(const AudioLevel& saved, const std::vector<DuckHold>& holds) {
  bool muted = saved.muted;
  float factor = 1.0f;
  for (const DuckHold& hold : holds) {
    if (std::holds_alternative<DuckLevel::Mute>(hold.level.value)) {
      muted = true;
    } else {
      const float f = std::get<DuckLevel::Scale>(hold.level.value).factor;
      if (!std::isnan(f)) factor = std::min(factor, f);
    }
  }
  AudioLevel level{saved.volumes, muted};
  for (float& v : level.volumes) v *= factor;
  return level;
}

}  // namespace vesk_platform
