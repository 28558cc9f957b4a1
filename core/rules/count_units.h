#pragma once
// The length measure of dictated text: one unit per Han, kana or Hangul character and one per
// word of letters and digits (apostrophes and hyphens stay inside a word).
#include <cstdint>
#include <string_view>

namespace murmel {

std::uint64_t count_units(std::string_view text);

}  // namespace murmel
