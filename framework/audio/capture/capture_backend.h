#pragma once
// The microphone capture interface the dictation service drives. One thread owns a backend and
// calls every operation; only the stream's shared atomics are touched by other threads.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "framework/audio/capture/capture_error.h"
#include "framework/audio/capture/chunk.h"
#include "framework/audio/capture/config.h"
#include "framework/audio/capture/device_info.h"
#include "framework/base/waker.h"

namespace vesk_audio {

// capture_status values.
inline constexpr std::uint8_t kStatusClosed = 0;     // no pipeline
inline constexpr std::uint8_t kStatusReady = 1;      // prepared, every session's end queued
inline constexpr std::uint8_t kStatusCapturing = 2;  // a session is open
inline constexpr std::uint8_t kStatusDraining = 3;   // stopped, the end marker not queued yet

// Microphone access state: what the caller last learned of the permission.
inline constexpr std::uint8_t kAccessUnknown = 0;
inline constexpr std::uint8_t kAccessGranted = 1;
inline constexpr std::uint8_t kAccessDenied = 2;  // and every value above

class CaptureBackend {
 public:
  // Drops the pipeline, the queued chunks and the waker without ending sessions, then stops
  // the capture thread.
  virtual ~CaptureBackend() = default;

  virtual std::expected<std::vector<CaptureDeviceInfo>, CaptureError> capture_list_devices() const = 0;
  virtual std::uint8_t capture_access_state() const = 0;
  virtual void capture_set_access_state(std::uint8_t state) = 0;
  virtual std::expected<PreparedCapture, CaptureError> capture_prepare(const CaptureConfig& config) = 0;
  virtual std::expected<std::uint32_t, CaptureError> capture_start() = 0;
  virtual void capture_stop() = 0;
  virtual void capture_release() = 0;
  virtual std::uint8_t capture_status() const = 0;
  virtual std::optional<CaptureChunk> capture_next_chunk() = 0;
  virtual InputLevel capture_level() const = 0;
  virtual CaptureCounters capture_counters() const = 0;
  // Woken after stream faults only, never for data: the caller polls with its own time limits.
  virtual void capture_set_waker(std::optional<vesk::Waker> waker) = 0;
};

}  // namespace vesk_audio
