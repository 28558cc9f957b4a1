/*
 * Writes a saved level through a VolumeControl and reads back what the device then reports,
 * returning the first error met.
 */
#include "framework/platform/volume_control.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk_platform {

std::expected<AudioLevel, SystemAudioError> write_level(VolumeControl& control, const AudioTarget& target,
                                                        const AudioLevel& level) {
  auto controls = control.controls(target);
  if (!controls) return std::unexpected(controls.error());
  if (controls->volume_elements == 0 && !controls->can_mute) {
    return std::unexpected(SystemAudioError{SystemAudioError::AudioControl{
        target.id, "the output device has no settable volume or mute control"}});
  }
  // Volumes are matched by position, so a saved level with another element count cannot be
  // applied.
  if (controls->volume_elements != level.volumes.size()) {
    return std::unexpected(
        SystemAudioError{SystemAudioError::AudioControl{target.id, "the output device's channel layout changed"}});
  }
  // A device with mute but no settable volume has an empty list and goes straight to the mute
  // step.
  if (!level.volumes.empty()) {
    std::vector<float> volumes = level.volumes;
    if (level.muted && !controls->can_mute) std::fill(volumes.begin(), volumes.end(), 0.0f);
    // A failure here returns before the mute state is touched.
    if (auto set = control.set_volumes(target, volumes); !set) return std::unexpected(set.error());
  }
  if (controls->can_mute) {
    if (auto set = control.set_mute(target, level.muted); !set) return std::unexpected(set.error());
  }
  return control.read_level(target);
}

AudioLevel clamped(AudioLevel level) {
  for (float& v : level.volumes) {
    // NaN is passed through unchanged.
    if (!std::isnan(v)) v = std::clamp(v, 0.0f, 1.0f);
  }
  return level;
}

}  // namespace vesk_platform
