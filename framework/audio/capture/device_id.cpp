/*
 * Renders an id for messages by walking its text byte by byte and escaping what would be invisible
 * or ambiguous between the quotes.
 */
#include "framework/audio/capture/device_id.h"

namespace vesk_audio {

std::string debug_form(const CaptureDeviceId& id) {
  std::string out = "CaptureDeviceId(\"";
  for (const char ch : id.text) {
    // Where char is signed, a byte such as 0xc3 is negative and would count as below 0x20; as
    // unsigned it is 195 and is copied unchanged.
    const auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", byte);
        } else {
          out += ch;  // UTF-8 continuation bytes pass through whole
        }
    }
  }
  out += "\")";
  return out;
}

}  // namespace vesk_audio
