/*
 * Lists input devices and picks the one a config asks for. Both paths build the same record, whose
 * id joins the host name and the device identifier with a colon, so an id from the list can be
 * stored and later resolved. Resolving splits that id, matches the host and then the identifier,
 * and finally reads the device's default input config and settles the buffer size.
 */
#include "framework/audio/capture/device/device_resolution.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "framework/audio/capture/device/map_error.h"

namespace vesk_audio {
namespace {

// Folds A to Z only and leaves other bytes alone, so the result does not depend on the locale.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// A failed read and an empty identifier give the same result, as neither can name a device in a
// stored id.
std::optional<std::string> identifier_of(const AudioDevice& device) {
  auto id = device.identifier();
  if (!id || id->empty()) return std::nullopt;
  return std::move(*id);
}

// The default device's identifier; failing to read it only means there is no default.
std::optional<std::string> default_identifier(const std::shared_ptr<AudioDevice>& device) {
  if (!device) return std::nullopt;
  return identifier_of(*device);
}

// Gives no record without an identifier, since the id could not be built. A missing name is
// milder: the id is shown in its place.
std::optional<CaptureDeviceInfo> device_record(const AudioHost& host, const AudioDevice& device,
                                               const std::optional<std::string>& default_id) {
  auto identifier = identifier_of(device);
  if (!identifier) return std::nullopt;
  CaptureDeviceInfo info;
  info.id = std::string(host.host_name()) + ":" + *identifier;
  auto name = device.name();
  info.name = name ? std::move(*name) : info.id;
  // Stays false for every device when the default's identifier could not be read.
  info.is_default = default_id && *default_id == *identifier;
  return info;
}

}  // namespace

std::expected<std::vector<CaptureDeviceInfo>, CaptureError> capture_list_devices(const AudioHost& host) {
  const auto default_id = default_identifier(host.default_input_device());
  auto devices = host.devices();
  if (!devices) return std::unexpected(map_error(devices.error()));
  std::vector<CaptureDeviceInfo> out;
  for (const auto& device : *devices) {
    if (!device || !device->supports_input()) continue;
    // A device without a readable identifier is left out and the rest of the list still comes
    // back.
    if (auto record = device_record(host, *device, default_id)) out.push_back(std::move(*record));
  }
  return out;
}

std::optional<std::uint32_t> requested_buffer_frames(std::optional<std::uint32_t> wanted,
                                                     std::optional<BufferSizeRange> range) {
  // A range whose maximum is below its minimum says nothing usable: take the default size.
  if (!wanted || !range || range->max < range->min) return std::nullopt;
  // With a range of 128 to 4096, a wish for 64 gives 128 and one for 8192 gives 4096.
  return std::clamp(*wanted, range->min, range->max);
}

std::expected<ResolvedInput, CaptureError> resolve_input(const AudioHost& host, const CaptureConfig& config) {
  const auto default_device = host.default_input_device();
  const auto default_id = default_identifier(default_device);

  // A sound system that cannot be reached at all, or that does not answer, is said so: "no
  // device" or "not connected" would send the user to pick another microphone while the server
  // itself is down or hung.
  const auto host_down = [&](const FacilityError& error) {
    return error.kind == FacilityErrorKind::HostUnavailable || error.kind == FacilityErrorKind::HostNotResponding;
  };

  std::shared_ptr<AudioDevice> chosen;
  if (!config.device) {
    if (!default_device) {
      // The device list is fetched here just to learn why there is no default. Errors other than
      // an unreachable or hung host still end as a missing device.
      if (auto devices = host.devices(); !devices && host_down(devices.error())) {
        return std::unexpected(map_error(devices.error()));
      }
      return std::unexpected(CaptureError{CaptureError::NoDevice{}});
    }
    chosen = default_device;
  } else {
    const std::string& text = config.device->text;
    const auto not_found = [&] { return std::unexpected(CaptureError{CaptureError::DeviceNotFound{*config.device}}); };
    // The first colon splits the id, so the identifier may contain more of them: "alsa:hw:0" gives
    // host "alsa" and identifier "hw:0".
    const auto colon = text.find(':');
    if (colon == std::string::npos) return not_found();
    // Ids of another sound system (a stored "CoreAudio:..." among them) name nothing here.
    if (!equal_ignoring_ascii_case(std::string_view(text).substr(0, colon), host.host_name())) return not_found();
    const std::string_view wanted = std::string_view(text).substr(colon + 1);
    auto devices = host.devices();
    if (!devices && host_down(devices.error())) return std::unexpected(map_error(devices.error()));
    if (!devices) return not_found();
    for (const auto& device : *devices) {
      if (!device) continue;
      // The identifier must match exactly, unlike the host name, whose case is ignored. The first
      // match wins.
      if (auto id = identifier_of(*device); id && *id == wanted) {
        chosen = device;
        break;
      }
    }
    if (!chosen) return not_found();
  }

  // The identifier is read again here, which matters most for the default device: nothing has yet
  // checked that it has one.
  auto info = device_record(host, *chosen, default_id);
  if (!info) return std::unexpected(CaptureError{CaptureError::DeviceUnavailable{}});
  auto input = chosen->default_input_config();
  if (!input) return std::unexpected(map_error(input.error()));
  const auto buffer = requested_buffer_frames(config.device_buffer_frames, input->buffer_sizes);
  return ResolvedInput{std::move(chosen), std::move(*info), *input, buffer};
}

}  // namespace vesk_audio
