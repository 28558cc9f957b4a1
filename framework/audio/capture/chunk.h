#pragma once
// The records the capture backend hands out: delivered blocks and markers, levels, counters and
// the description of an opened stream.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "framework/audio/capture/device_info.h"

namespace vesk_audio {

// Mono audio at the delivered rate, `block_frames` long except the last block before an end,
// gap or converter-failure marker.
struct Block {
  std::vector<float> samples;
  std::uint64_t start_frame = 0;  // from the session's first frame, pre-roll, gaps and losses included
  float rms = 0;
  float peak = 0;
  std::uint32_t session = 0;
  std::uint32_t sample_rate = 0;
  bool operator==(const Block&) const = default;
};

// Markers carry their kind number (0 to 9), which the service's logs and the engine's replay use.
struct Started {
  static constexpr std::uint8_t kind = 0;
  std::uint32_t session = 0;
  bool operator==(const Started&) const = default;
};
struct PreRoll {
  static constexpr std::uint8_t kind = 1;
  std::uint32_t session = 0;
  std::uint64_t frames = 0;  // leading frames of the session recorded before the start
  bool operator==(const PreRoll&) const = default;
};
struct Ended {
  static constexpr std::uint8_t kind = 2;
  std::uint32_t session = 0;
  std::uint64_t frames = 0;  // every frame of the session, gaps and losses included
  bool operator==(const Ended&) const = default;
};
struct Gap {
  static constexpr std::uint8_t kind = 3;
  std::uint32_t session = 0;
  std::uint64_t at = 0;
  std::uint64_t frames = 0;
  bool operator==(const Gap&) const = default;
};
struct Xrun {
  static constexpr std::uint8_t kind = 4;
  bool operator==(const Xrun&) const = default;
};
struct Rerouted {
  static constexpr std::uint8_t kind = 5;
  bool operator==(const Rerouted&) const = default;
};
struct StreamFailed {
  static constexpr std::uint8_t kind = 6;
  bool operator==(const StreamFailed&) const = default;
};
struct AccessDenied {
  static constexpr std::uint8_t kind = 7;
  bool operator==(const AccessDenied&) const = default;
};
struct SilentStart {
  static constexpr std::uint8_t kind = 8;
  std::uint32_t session = 0;
  bool operator==(const SilentStart&) const = default;
};
struct ResampleFailed {
  static constexpr std::uint8_t kind = 9;
  std::uint32_t session = 0;
  bool operator==(const ResampleFailed&) const = default;
};

using CaptureChunk = std::variant<Block, Started, PreRoll, Ended, Gap, Xrun, Rerouted, StreamFailed, AccessDenied,
                                  SilentStart, ResampleFailed>;

// The marker's kind number, or nothing for a `Block`.
inline std::optional<std::uint8_t> marker_kind(const CaptureChunk& chunk) {
  return std::visit(
      [](const auto& c) -> std::optional<std::uint8_t> {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, Block>) {
          return std::nullopt;
        } else {
          return std::decay_t<decltype(c)>::kind;
        }
      },
      chunk);
}

// Linear level of the latest delivered block; zero before the first and after every session end.
struct InputLevel {
  float rms = 0;
  float peak = 0;
  bool operator==(const InputLevel&) const = default;
};

// Running totals since the backend was created.
struct CaptureCounters {
  std::uint64_t frames_captured = 0;
  std::uint64_t frames_dropped = 0;
  std::uint64_t gaps = 0;
  std::uint64_t xruns = 0;
  std::uint64_t frames_delivered = 0;
  std::uint64_t resample_failures = 0;
  bool operator==(const CaptureCounters&) const = default;
};

struct PreparedCapture {
  CaptureDeviceInfo device;
  std::uint32_t device_rate = 0;  // the device's own rate
  std::uint32_t sample_rate = 0;  // the rate of delivered blocks
  std::uint16_t channels = 0;
  bool operator==(const PreparedCapture&) const = default;
};

}  // namespace vesk_audio
