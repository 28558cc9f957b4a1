#pragma once
// The text that names an input device: the host word, a colon, the device's own identifier.
// Stored and compared as text; its debug form is what the "not connected" message shows, so a
// user can see stray quotes or control characters in a stored id.
#include <string>

#include <fmt/format.h>

namespace vesk_audio {

struct CaptureDeviceId {
  std::string text;

  bool operator==(const CaptureDeviceId&) const = default;
};

// CaptureDeviceId("...") with quotes, backslashes and control characters escaped.
std::string debug_form(const CaptureDeviceId& id);

}  // namespace vesk_audio
