#pragma once
// What a text run asks of the font stack: measurement and text caches are keyed by it, so it is a
// plain value with member-wise equality.
#include <cstdint>
#include <string_view>

namespace vesk_text {

struct FontRequest {
  std::uint64_t family_key = 0;  // font_family_key of the family name; 0 the default UI family
  std::uint16_t weight = 400;    // 1 to 1000
  std::uint8_t italic = 0;
  std::uint8_t tabular = 0;      // 1: tabular figures
  float size = 0.0f;             // points
  bool operator==(const FontRequest&) const = default;
};

// The key of a family name: its 64-bit FNV-1a. The empty name and "ui" both name the default UI
// family and give 0; a name whose hash is 0 gets 1, so no named family shares the default's key.
std::uint64_t font_family_key(std::string_view name);

}  // namespace vesk_text
