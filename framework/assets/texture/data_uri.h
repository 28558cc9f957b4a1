#pragma once
// Bytes embedded in a text as a base64 data: URI (glTF buffers and images, the application's
// inline images). The media type is not read: the caller decides what the bytes are.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk_assets::texture {

struct NotDataUri {
  bool operator==(const NotDataUri&) const = default;
};
struct DataUriBytes {
  std::vector<std::uint8_t> bytes;
  bool operator==(const DataUriBytes&) const = default;
};
struct DataUriFailure {
  std::string text;
  bool operator==(const DataUriFailure&) const = default;
};
using DataUriResult = std::variant<NotDataUri, DataUriBytes, DataUriFailure>;

DataUriResult decode_data_uri(std::string_view text);

// Space, tab, line feed, form feed and carriage return removed; a vertical tab stays.
std::string strip_ascii_whitespace(std::string_view text);

// The standard alphabet; "=" padding may be present or absent, and the bits the last symbol
// leaves over must be zero, so every byte string has one accepted spelling with each padding.
std::variant<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace vesk_assets::texture
