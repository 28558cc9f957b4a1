#pragma once
// What the caller asks of a capture stream, and its validation.
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "framework/audio/capture/capture_error.h"
#include "framework/audio/capture/device_id.h"

namespace vesk_audio {

// How device channels become the one mono signal.
struct ChannelMix {
  struct Average {
    bool operator==(const Average&) const = default;
  };
  struct Select {
    std::uint16_t channel = 0;  // counted from 0
    bool operator==(const Select&) const = default;
  };
  std::variant<Average, Select> mode;

  static ChannelMix average() { return {Average{}}; }
  static ChannelMix select(std::uint16_t channel) { return {Select{channel}}; }
  bool operator==(const ChannelMix&) const = default;
};

struct CaptureConfig {
  std::optional<CaptureDeviceId> device;       // none: the system default input device
  std::optional<std::uint32_t> sample_rate;    // Hz of delivered audio; none: the device's own rate
  std::uint32_t block_frames = 320;            // samples per delivered block
  std::uint32_t buffer_ms = 2000;              // capacity of the sample ring
  std::uint32_t pre_roll_ms = 0;               // audio kept from before start
  std::optional<std::uint32_t> device_buffer_frames;
  ChannelMix channel_mix = ChannelMix::average();
};

// Checks the ranges in a fixed order and reports the first failure as `InvalidConfig`.
std::expected<void, CaptureError> validate_capture_config(const CaptureConfig& config);

}  // namespace vesk_audio
