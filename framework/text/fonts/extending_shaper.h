#pragma once
// Shaping of texts that grow at their end, as a line breaker's candidate lines do: each text is
// one piece longer than the one before, and shaping each from scratch would shape a line once per
// word. The thread keeps the last text it shaped with its glyphs; a text that extends it keeps
// the glyphs up to the last cluster HarfBuzz reports as safe to cut at, and only the rest is
// shaped again, in the context of the whole text. When the newly shaped rest is not safe to join
// there either, the cut moves further back, and at the start the whole text is shaped: the glyphs
// are always those shaping the whole text gives. The thread also remembers the glyphs of the texts
// it shaped by their inputs (the shaping font, emboldening, figure settings and the text), so a
// later frame laying out the same lines shapes none of them again.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "framework/text/fonts/loaded_face.h"
#include "framework/text/fonts/shaping.h"
#include "framework/text/fonts/shaping_font.h"

namespace vesk_text {

// How the thread's texts were shaped, for tests and benchmarks.
struct ExtendingShaperCounts {
  std::uint64_t shaped_whole = 0;     // texts shaped from their start
  std::uint64_t shaped_extended = 0;  // texts shaped from a kept cut onwards
  std::uint64_t repeated = 0;         // texts equal to the kept one, not shaped again
  std::uint64_t remembered = 0;       // texts shaped before with the same face and settings
};

// The glyphs of `text` shaped left to right with one face and its shaping font, as
// `shape_level_run` gives them for the whole text, handed to `visit` as one span.
void shape_extending(const LoadedFace& face, const std::shared_ptr<const ShapingFont>& font, std::string_view text,
                     bool tabular, const std::function<void(std::span<const ShapedGlyph>)>& visit);

// The thread's counts since it started, or since the last reset.
ExtendingShaperCounts extending_shaper_counts();
// Forgets the kept text and zeroes the counts.
void reset_extending_shaper();

}  // namespace vesk_text
