#pragma once
// Itemisation: a text, a font stack and a request become positioned glyphs. Every extended
// grapheme cluster chooses the face list that covers it (the requested family, a colour face for
// emoji, the configured fallbacks in the order of the stack's CJK class, the system fallback
// chain, the face fontconfig names for the cluster's characters, and last the family's own
// faces), neighbouring clusters with one choice form a segment, the segments of a right-to-left
// level run are reversed, and each segment is shaped in its level run's direction with the face
// that matching picks from its list.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/text/font_request.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/text/fonts/grouped_shaping.h"
#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

// One positioned glyph with its face; scale font units by size ÷ the face's units per em. The face
// is the one the stack's face cache keeps, not a copy per glyph (a copy costs a glyph as much as
// shaping it): a run is valid while the face cache of the stack it came from lives, that is while
// the stack or any copy of it does.
struct FontRun {
  const LoadedFace& face;
  std::uint32_t glyph = 0;
  std::int32_t x_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  std::uint32_t cluster = 0;  // byte offset in the whole itemised text
};

// Nothing only when the stack has no face at all for the request's family; a cluster nothing
// covers gets the family's missing glyph.
std::optional<std::vector<FontRun>> itemize_font_runs(const FontStack& stack, std::string_view text,
                                                      const FontRequest& request);
// A stack that ends with the call would take the runs' faces with it.
std::optional<std::vector<FontRun>> itemize_font_runs(const FontStack&& stack, std::string_view text,
                                                      const FontRequest& request) = delete;

// The same, with what sharing shapings between segments of one face did.
std::optional<std::vector<FontRun>> itemize_font_runs(const FontStack& stack, std::string_view text,
                                                      const FontRequest& request, SegmentShapingStats& stats);
std::optional<std::vector<FontRun>> itemize_font_runs(const FontStack&& stack, std::string_view text,
                                                      const FontRequest& request, SegmentShapingStats& stats) = delete;

// The same with every segment shaped in a call of its own, never cut out of a shaping shared with
// the other segments of its face: what the shared shapings must equal glyph for glyph.
std::optional<std::vector<FontRun>> itemize_font_runs_segment_by_segment(const FontStack& stack, std::string_view text,
                                                                         const FontRequest& request);
std::optional<std::vector<FontRun>> itemize_font_runs_segment_by_segment(const FontStack&& stack,
                                                                         std::string_view text,
                                                                         const FontRequest& request) = delete;

struct ShapingFont;

// The face a text is shaped with when itemisation makes it one left-to-right segment.
struct SegmentFace {
  LoadedFace face;
  std::shared_ptr<const ShapingFont> font;
};

// The one face of `text` when every cluster chooses the same face list and no part of it runs
// right to left, so that itemising it shapes the whole text left to right with that face;
// nothing otherwise, for the empty text, and when the stack has no face for the request's family.
std::optional<SegmentFace> single_segment_face(const FontStack& stack, std::string_view text,
                                               const FontRequest& request);

// For painters placing single code points: the first fallback entry, in pass order, with a face
// that covers the code point; nullptr when none does.
const FallbackEntry* fallback_entry_for_char(const FontStack& stack, char32_t code_point);
// The same, among the entries that hold a colour face.
const FallbackEntry* colour_fallback_entry_for_char(const FontStack& stack, char32_t code_point);

}  // namespace vesk_text
