#pragma once
// Text laid out into placed glyphs: a text op becomes face glyphs at quarter-pixel positions on
// rounded baselines, or cell-font cells when the stack has no face for the family. The software
// canvas and the GPU renderer draw the same entries.
//
// Characters no face covers are recorded in the stack's missing code points (a set shared by the
// stack's copies, outside its fingerprint) and drawn as the cell font's box. The first run of the
// process that has no face at all says so on standard error, once: capitals and boxes on screen
// then come from a missing font, not from the text.
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/paint/software/glyph_caches.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_paint::software {

struct TextRunRequest {
  std::string_view text;
  std::uint64_t family_key = 0;
  std::string_view family;  // the name the key was made from, for the log; empty the UI family
  std::uint16_t weight = 400;  // 0 is read as 400, above 1000 as 1000
  std::uint8_t italic = 0;
  std::uint8_t tabular_figures = 0;
  float x = 0.0f, y = 0.0f, size = 0.0f;
  std::int32_t tracking = 0;  // thousandths of the size after every glyph
  std::uint32_t leading = 0;  // line height in thousandths of the size; 0 one size
  std::uint8_t centred = 0;
};

// One placed glyph; its first eight fields are the glyph key.
struct GlyphEntry {
  std::uint64_t kind = 0;  // 0 cell-font glyph, 1 face glyph
  std::uint64_t face_key = 0;
  std::uint32_t id = 0;      // glyph id, or the code point for kind 0
  float size = 0.0f;         // pixels; kind 0: the integer cell-font scale
  std::uint8_t use_field = 0;
  std::uint8_t is_color = 0;
  std::uint8_t subpixel = 0;  // quarter-pixel x offset 0..3
  std::uint8_t pad = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;  // kind 1: baseline; kind 0: top of the cell
  std::uint32_t cluster = 0;  // byte offset of the glyph's character in its line
  bool operator==(const GlyphEntry&) const = default;
};

// The entry's cache key (kind 0 keeps its integer scale in the size field).
GlyphKey glyph_key_of(const GlyphEntry& entry);

// Text sizes from this many pixels up draw plain outline glyphs from their distance fields.
inline constexpr float kFieldTextSize = 96.0f;
// Lines wider than this many pixels are wrapped.
inline constexpr float kMaxLineWidth = 4096.5f;

std::vector<GlyphEntry> draw_text_run(const TextRunRequest& request, const vesk_text::FontStack& stack);

// The pixel x and quarter offset of a pen position: 10.4 is (10, 2), 10.9 is (11, 0).
struct QuantisedX {
  std::int32_t x = 0;
  std::uint8_t subpixel = 0;
};
QuantisedX quantise_x(float x);

}  // namespace vesk_paint::software
