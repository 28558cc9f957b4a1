#pragma once
// The records of the glyph motion clock as the layout animator holds them. Their fields come with
// the clock itself; until then the glyph map and the event list stay empty.
#include <map>
#include <string>

namespace vesk_ui {

// The clock and reveal counters of one text node, kept between frames.
struct GlyphState {
  bool operator==(const GlyphState&) const = default;
};

// A grapheme revealed this frame.
struct GlyphEvent {
  bool operator==(const GlyphEvent&) const = default;
};

// A text node whose style carries glyph motion, as the collection walk finds it.
struct GlyphMotionEntry {
  bool operator==(const GlyphMotionEntry&) const = default;
};

using GlyphMap = std::map<std::string, GlyphState, std::less<>>;

}  // namespace vesk_ui
