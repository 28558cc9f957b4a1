#pragma once
// What the playback engine is built from.
#include <cstdint>
#include <memory>

#include "framework/audio/engine/spatializer.h"

namespace vesk_audio {

struct EngineConfig {
  std::shared_ptr<HrirSet> hrir_set;  // none: no binaural rendering
  std::uint64_t max_voices = 32;      // voices that may play at once, 1 to 4096
  std::uint64_t spatial_voices = 0;   // taken as at most 65535; 0 switches binaural rendering off
  std::uint64_t command_capacity = 4096;
  std::uint32_t sample_rate = 48000;  // requested; the device's nominal rate wins
};

}  // namespace vesk_audio
