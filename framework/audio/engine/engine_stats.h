#pragma once
// Counters the render step writes and the control side reads at any time.
#include <atomic>
#include <cstdint>

namespace vesk_audio {

struct EngineStats {
  std::atomic<std::uint64_t> quanta_rendered{0};
  std::atomic<std::uint64_t> frames_delivered{0};
  std::atomic<std::uint64_t> returns_lost{0};  // objects that found the return ring full
  std::atomic<std::uint32_t> active_voices{0};
};

}  // namespace vesk_audio
