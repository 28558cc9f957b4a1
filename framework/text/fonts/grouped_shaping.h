#pragma once
// Shaping a text's segments with fewer shaper calls. A mixed text alternates faces (Latin words
// between Hebrew ones, emoji inside a sentence), and each call costs the face's whole lookup list
// however short the segment. The segments that share a face, a direction and the script HarfBuzz
// would guess for each alone are shaped together once where they lie a few characters apart at
// most, over the span from the first to the last of them and in that script, and each takes its
// glyphs from that shaping where HarfBuzz marks both of its cuts safe to break (no lookup, joining
// or kerning across them) and where HarfBuzz reads the same direction off the segment as off the
// span: there the glyphs are exactly those of the segment shaped alone in the context of the
// whole text. Every other segment is shaped alone. A span or segment equal to one
// shaped earlier in the text, over all the text HarfBuzz reads around it too, takes that one's
// glyphs, moved to its place.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "framework/text/fonts/loaded_face.h"
#include "framework/text/fonts/shaping.h"

namespace vesk_text {

// One segment of the text to shape: text[start, end) with the face, in a direction the caller
// resolved on the whole text. Segments with the same `face` object share its shaping.
struct SegmentToShape {
  const LoadedFace* face = nullptr;
  const ShapingFont* font = nullptr;
  std::size_t start = 0;
  std::size_t end = 0;
  bool right_to_left = false;
};

// What sharing did in one call.
struct SegmentShapingStats {
  std::size_t shared_shapings = 0;  // shapings of a span, over the segments of one face
  std::size_t segments_taken = 0;   // segments whose glyphs were cut out of one of those
  std::size_t pieces_repeated = 0;  // spans and segments copied from an equal one earlier in the text
  std::size_t shaper_calls = 0;     // spans and segments given to the shaper
  bool operator==(const SegmentShapingStats&) const = default;
};

// Appends each segment's glyphs to `glyphs`, in the order given, as `shape_level_run_into` gives
// them for that segment, and after each segment the glyph count so far to `ends`. With
// `share_shapings` false every segment is shaped alone, none copied from an equal one.
SegmentShapingStats shape_segments(std::string_view text, std::span<const SegmentToShape> segments, bool tabular,
                                   std::vector<ShapedGlyph>& glyphs, std::vector<std::size_t>& ends,
                                   bool share_shapings = true);

}  // namespace vesk_text
