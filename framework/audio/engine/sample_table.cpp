/*
 * Wraps samples into a shareable handle and keeps one handle per asset slot; storing and finding
 * both reverse the slot's bytes, so they meet at the same key.
 */
#include "framework/audio/engine/sample_table.h"

#include <algorithm>
#include <bit>
#include <memory>

namespace vesk_audio {

SampleHandle make_sample_handle(SampleData data) {
  // Counted before the move below empties `data`: 9 samples in 2 channels give 4 frames, and 0
  // channels divide by 1.
  const std::uint64_t frames = data.samples.size() / std::max<std::uint64_t>(1, data.channels);
  const std::uint32_t rate = data.sample_rate;
  const std::uint16_t channels = data.channels;
  return SampleHandle{.frames = frames,
                      .sample_rate = rate,
                      .channels = channels,
                      .data = std::make_shared<const SampleData>(std::move(data)),
                      .id = 0};
}

void SampleTable::store(std::uint32_t slot, SampleHandle handle) {
  handles_.insert_or_assign(std::byteswap(slot), std::move(handle));
}

std::expected<SampleHandle, AudioError> SampleTable::find(std::uint32_t slot) const {
  const std::uint32_t key = std::byteswap(slot);
  if (auto it = handles_.find(key); it != handles_.end()) return it->second;
  // The error carries the reversed key, so a missing slot 1 is reported as 16777216.
  return std::unexpected(AudioError{AudioError::NoSample{key}});
}

}  // namespace vesk_audio
