#pragma once
// The records of the glyph motion clock as the layout animator holds them: per text node with
// glyph motion its graphemes, how many of each run have been revealed and the clock, plus the
// graphemes revealed in the latest frame.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/style/property_records.h"

namespace vesk_ui {

// One text piece of a node split into extended grapheme clusters.
using GraphemeRun = std::vector<std::string>;

// A text node whose style carries glyph motion, as the collection walk finds it: only nodes with
// at least one grapheme yield one.
struct GlyphMotionEntry {
  SharedText key;
  GlyphMotion motion;
  std::vector<GraphemeRun> runs;
};

// The clock and reveal counters of one text node, kept between frames. The clock is the `time` of
// the motion copy, in milliseconds.
struct GlyphState {
  std::vector<GraphemeRun> runs;
  std::vector<std::uint64_t> revealed;  // one per run
  bool published = false;
  float published_time = 0.0f;
  GlyphMotion motion;
  bool operator==(const GlyphState&) const = default;
};

// A grapheme revealed this frame.
struct GlyphEvent {
  std::string key;
  std::string grapheme;
  std::uint64_t run = 0;
  std::uint64_t unit = 0;
  bool operator==(const GlyphEvent&) const = default;
};

using GlyphMap = std::map<std::string, GlyphState, std::less<>>;

}  // namespace vesk_ui
