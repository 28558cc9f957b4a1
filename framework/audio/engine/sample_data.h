#pragma once
// A sound held in memory, shared by the sample table and every voice that plays it.
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk_audio {

// Immutable once registered: the audio thread reads it without a lock.
struct SampleData {
  std::vector<float> samples;  // interleaved by channel
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};

struct SampleHandle {
  std::uint64_t frames = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::shared_ptr<const SampleData> data;
  std::uint32_t id = 0;
};

}  // namespace vesk_audio
