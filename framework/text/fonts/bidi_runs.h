#pragma once
// The level runs of a text in visual order, from the Unicode bidirectional algorithm of ICU 72's
// ubidi: the paragraph level comes from the first strong character, else left to right. ICU's
// 15.0 data differs from 16.0 only for characters new in 16.0, which is accepted here.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vesk_text {

struct LevelRun {
  std::size_t start = 0;  // byte range in the text
  std::size_t end = 0;
  std::uint8_t level = 0;  // odd: right to left
  bool right_to_left() const { return (level & 1) != 0; }
  bool operator==(const LevelRun&) const = default;
};

// The whole text as one left-to-right run when it is empty of right-to-left characters or the
// algorithm cannot run; no runs for the empty text.
std::vector<LevelRun> bidi_level_runs(std::string_view text);

}  // namespace vesk_text
