/*
 * Rejects a capture config whose numbers are out of range before a device is involved. Absent
 * optional fields pass, and the later checks lean on the earlier ones.
 */
#include "framework/audio/capture/config.h"

namespace vesk_audio {

std::expected<void, CaptureError> validate_capture_config(const CaptureConfig& config) {
  if (config.sample_rate && (*config.sample_rate < 8000 || *config.sample_rate > 192000)) {
    return std::unexpected(CaptureError::invalid_config("sample_rate", "must be between 8000 and 192000 Hz"));
  }
  // Without a rate the device's is not known yet; the pipeline build checks again against it.
  const std::uint32_t one_second = config.sample_rate.value_or(192000);
  // At 16000 Hz a block may hold 1 to 16000 samples; without a rate the limit is 192000.
  if (config.block_frames == 0 || config.block_frames > one_second) {
    return std::unexpected(CaptureError::invalid_config("block_frames", "must be between 1 and one second of samples"));
  }
  if (config.buffer_ms < 20 || config.buffer_ms > 60000) {
    return std::unexpected(CaptureError::invalid_config("buffer_ms", "must be between 20 and 60000 ms"));
  }
  // Integer division rounds down, so a buffer of 2001 ms allows 1000 ms of pre-roll.
  if (config.pre_roll_ms > config.buffer_ms / 2) {
    return std::unexpected(CaptureError::invalid_config("pre_roll_ms", "must be at most half of buffer_ms"));
  }
  if (config.device_buffer_frames && *config.device_buffer_frames == 0) {
    return std::unexpected(CaptureError::invalid_config("device_buffer_frames", "must be positive or None"));
  }
  return {};
}

}  // namespace vesk_audio
