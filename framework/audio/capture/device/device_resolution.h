#pragma once
// Finding input devices: the list the service shows, and turning a configured id (or the
// system default) into a device with its stream parameters before anything is opened.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "framework/audio/capture/capture_error.h"
#include "framework/audio/capture/config.h"
#include "framework/audio/capture/device_info.h"
#include "framework/audio/device/facility.h"

namespace vesk_audio {

struct ResolvedInput {
  std::shared_ptr<AudioDevice> device;
  CaptureDeviceInfo info;
  InputConfig config;                          // the device's default input configuration
  std::optional<std::uint32_t> buffer_frames;  // none: the device's default buffer size
};

// Input devices in the host's order; a device without an identifier is left out, one whose
// name cannot be read is listed under its id.
std::expected<std::vector<CaptureDeviceInfo>, CaptureError> capture_list_devices(const AudioHost& host);

// The device the configuration names, or the default one when it names none. A configured id is
// never replaced by the default device.
std::expected<ResolvedInput, CaptureError> resolve_input(const AudioHost& host, const CaptureConfig& config);

// The fixed buffer to request: `wanted` clamped into the device's range, or the default buffer
// size when nothing is wanted or the device reports no usable range.
std::optional<std::uint32_t> requested_buffer_frames(std::optional<std::uint32_t> wanted,
                                                     std::optional<BufferSizeRange> range);

}  // namespace vesk_audio
