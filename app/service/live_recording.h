#pragma once
// The recording in progress as the service holds it between the start and the release.
#include <chrono>
#include <optional>
#include <vector>

#include "core/engine/active_utterance.h"

namespace murmel_app {

struct LiveRecording {
  // The engine's utterance; none for a recording whose audio is not given to the engine.
  std::optional<murmel::ActiveUtterance> utterance;
  std::vector<float> pending;  // 16 kHz mono samples not yet given to the engine
  std::chrono::steady_clock::time_point level_at;
  std::optional<std::chrono::steady_clock::time_point> duck_at;
  bool sound_heard = false;  // a sample that is not silence has arrived
};

}  // namespace murmel_app
