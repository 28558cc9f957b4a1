#pragma once
// The output device's volume and mute, as the ducker sees them. The Linux program uses the sound
// server's sinks; tests use the in-process control.
#include <cstddef>
#include <expected>
#include <span>

#include "framework/platform/system_audio.h"
#include "framework/platform/system_audio_error.h"

namespace vesk_platform {

// What a device lets the ducker set.
struct OutputControls {
  std::size_t volume_elements = 0;  // settable volumes, in element order
  bool can_mute = false;
};

// A target that does not exist (or an id of another system) is TargetGone with its id.
class VolumeControl {
 public:
  virtual ~VolumeControl() = default;
  // The default output as an OutputDevice target; NoDefaultOutput when there is none.
  virtual std::expected<AudioTarget, SystemAudioError> default_output() = 0;
  virtual std::expected<AudioLevel, SystemAudioError> read_level(const AudioTarget& target) = 0;
  virtual std::expected<OutputControls, SystemAudioError> controls(const AudioTarget& target) = 0;
  // Sets every element's volume (as many values as elements); returns once the device has them.
  virtual std::expected<void, SystemAudioError> set_volumes(const AudioTarget& target,
                                                            std::span<const float> volumes) = 0;
  virtual std::expected<void, SystemAudioError> set_mute(const AudioTarget& target, bool muted) = 0;
};

// Sets `level` exactly and gives the level read back afterwards. A device without mute gets
// volumes 0.0 for a muted level. Nothing is clamped here: a saved level above 100 % goes back
// as it was; the ducker clamps the levels it computes itself.
std::expected<AudioLevel, SystemAudioError> write_level(VolumeControl& control, const AudioTarget& target,
                                                        const AudioLevel& level);

// `level` with every volume clamped to 0.0..=1.0, for the levels the ducker computes.
AudioLevel clamped(AudioLevel level);

}  // namespace vesk_platform
