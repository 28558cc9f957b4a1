#pragma once
// Registered sounds by asset slot. The key is the slot with its bytes reversed: callers derive
// the slot from the first digest bytes of an asset id read little-endian, so keys (and the slots
// errors report) read those bytes in their written order.
#include <cstdint>
#include <expected>
#include <unordered_map>

#include "framework/audio/engine/audio_error.h"
#include "framework/audio/engine/sample_data.h"

namespace vesk_audio {

// frames = samples / max(1, channels); the data moves into shared storage.
SampleHandle make_sample_handle(SampleData data);

class SampleTable {
 public:
  // Replaces what the slot held; voices already playing the old data keep their own reference.
  void store(std::uint32_t slot, SampleHandle handle);
  std::expected<SampleHandle, AudioError> find(std::uint32_t slot) const;

 private:
  std::unordered_map<std::uint32_t, SampleHandle> handles_;
};

}  // namespace vesk_audio
