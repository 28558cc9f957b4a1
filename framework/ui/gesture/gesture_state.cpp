#include "framework/ui/gesture/gesture_state.h"

#include <algorithm>
#include <cmath>

namespace vesk_ui {

float pinch_distance(const GestureState& state) {
  if (state.pointers.size() < 2) return 0.0f;
  auto first = state.pointers.begin();
  auto second = std::next(first);
  const float distance = std::hypot(second->second.last_x - first->second.last_x, second->second.last_y - first->second.last_y);
  return std::max(distance, 1.0f);
}

std::pair<float, float> pointer_centroid(const GestureState& state) {
  float x = 0.0f;
  float y = 0.0f;
  for (const auto& [id, track] : state.pointers) {
    x += track.last_x;
    y += track.last_y;
  }
  const auto count = static_cast<float>(std::max<std::size_t>(state.pointers.size(), 1));
  return {x / count, y / count};
}

void activate_recognizer(GestureState& state, std::size_t index) {
  state.active = true;
  state.active_index = index;
  for (std::size_t i = 0; i < state.recognizers.size(); ++i) {
    if (i != index) state.recognizers[i].failed = true;
  }
  state.pending_tap.reset();
}

std::pair<float, float> release_velocity(const PointerTrack& track) {
  if (track.samples.empty()) return {0.0f, 0.0f};
  const PointerSample& newest = track.samples.back();
  const auto oldest = std::ranges::find_if(track.samples, [&newest](const PointerSample& sample) {
    return newest.time - sample.time <= 100.0;
  });
  if (oldest == track.samples.end() || newest.time <= oldest->time) return {0.0f, 0.0f};
  const auto seconds = static_cast<float>((newest.time - oldest->time) / 1000.0);
  return {(newest.x - oldest->x) / seconds, (newest.y - oldest->y) / seconds};
}

}  // namespace vesk_ui
