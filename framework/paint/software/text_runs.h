#pragma once
// Laid-out text runs kept between frames. Itemising and shaping a run costs more than drawing its
// glyphs from the warm caches, and a frame mostly repeats the last one's text at the same places:
// a run is laid out again only when its text, style, position or the font stack changes.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/paint/software/text_layout.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_paint::software {

struct TextRuns {
  // A frame keeps every run it drew; runs unused for this many frames are dropped once the
  // cache holds more than kSweepAbove.
  static constexpr std::uint64_t kKeptFrames = 2;
  static constexpr std::size_t kSweepAbove = 1024;

  struct Run {
    std::string text;
    TextRunRequest request;  // its text points into `text`
    std::vector<GlyphEntry> glyphs;
    std::uint64_t used = 0;
  };

  // Called once a frame with the font stack's fingerprint: another stack drops every run.
  void begin_frame(std::uint64_t stack_fingerprint);
  // draw_text_run's entries for the request, laid out when no kept run matches it.
  const std::vector<GlyphEntry>& layout(const TextRunRequest& request, const vesk_text::FontStack& stack);
  void clear();

  std::unordered_map<std::uint64_t, std::vector<Run>> runs;
  std::size_t count = 0;
  std::uint64_t frame = 0;
  std::uint64_t fingerprint = 0;
  bool have_fingerprint = false;
  // The entries of the last run that was not kept, valid until the next layout call.
  std::vector<GlyphEntry> scratch;
};

}  // namespace vesk_paint::software
