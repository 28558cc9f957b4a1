#pragma once
// One input device as the capture backend lists it and the service shows it.
#include <string>

namespace vesk_audio {

struct CaptureDeviceInfo {
  std::string id;    // the device's `CaptureDeviceId` text
  std::string name;  // display name; the id text when the name cannot be read
  bool is_default = false;

  bool operator==(const CaptureDeviceInfo&) const = default;
};

}  // namespace vesk_audio
