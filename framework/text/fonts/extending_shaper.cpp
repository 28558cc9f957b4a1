#include "framework/text/fonts/extending_shaper.h"

#include <string>

namespace vesk_text {
namespace {

// Past this size a text is not kept: a line breaker's lines are far shorter, and a long text kept
// would hold its copy and its glyphs for the thread's life.
constexpr std::size_t kLongestKeptText = 16 * 1024;
// Cuts tried before shaping the whole text: each one further back than the last.
constexpr int kCutAttempts = 3;

struct Kept {
  std::string text;
  std::shared_ptr<const ShapingFont> font;
  float embolden = 0;
  std::uint8_t face_tabular = 0;
  bool tabular = false;
  std::vector<ShapedGlyph> glyphs;
  std::vector<std::uint8_t> unsafe_to_concat;  // per glyph
  // Scratch for the part shaped again, kept for its capacity.
  std::vector<ShapedGlyph> tail;
  std::vector<std::uint8_t> tail_unsafe_to_concat;
  ExtendingShaperCounts counts;
};

Kept& kept() {
  thread_local Kept state;
  return state;
}

bool same_shaping(const Kept& state, const LoadedFace& face, const std::shared_ptr<const ShapingFont>& font,
                  bool tabular) {
  return state.font == font && state.embolden == face.embolden && state.face_tabular == face.tabular &&
         state.tabular == tabular;
}

// The highest glyph index below `from` (and above 0) where a cluster begins that is safe to cut
// at; 0 when there is none.
std::size_t safe_cut_below(const Kept& state, std::size_t from) {
  for (std::size_t i = from; i > 0; --i) {
    const std::size_t g = i - 1;
    const bool cluster_start = g == 0 || state.glyphs[g - 1].cluster != state.glyphs[g].cluster;
    if (cluster_start && g > 0 && state.unsafe_to_concat[g] == 0) return g;
  }
  return 0;
}

void shape_whole(Kept& state, const LoadedFace& face, const ShapingFont& font, std::string_view text, bool tabular) {
  state.glyphs.clear();
  state.unsafe_to_concat.clear();
  shape_level_run_into(face, font, text, 0, text.size(), false, tabular, state.glyphs, &state.unsafe_to_concat);
  ++state.counts.shaped_whole;
}

// Keeps the glyphs before glyph `cut` and shapes the text from that glyph's cluster on; false when
// the new part may not be joined there, with the kept glyphs left as they were.
bool shape_from_cut(Kept& state, const LoadedFace& face, const ShapingFont& font, std::string_view text, bool tabular,
                    std::size_t cut) {
  std::vector<ShapedGlyph>& tail = state.tail;
  std::vector<std::uint8_t>& tail_unsafe = state.tail_unsafe_to_concat;
  const std::size_t start = state.glyphs[cut].cluster;
  tail.clear();
  tail_unsafe.clear();
  shape_level_run_into(face, font, text, start, text.size(), false, tabular, tail, &tail_unsafe);
  if (tail.empty() || tail_unsafe.front() != 0 || tail.front().cluster != start) return false;
  state.glyphs.resize(cut);
  state.unsafe_to_concat.resize(cut);
  state.glyphs.insert(state.glyphs.end(), tail.begin(), tail.end());
  state.unsafe_to_concat.insert(state.unsafe_to_concat.end(), tail_unsafe.begin(), tail_unsafe.end());
  return true;
}

}  // namespace

void shape_extending(const LoadedFace& face, const std::shared_ptr<const ShapingFont>& font, std::string_view text,
                     bool tabular, const std::function<void(std::span<const ShapedGlyph>)>& visit) {
  Kept& state = kept();
  if (text.size() > kLongestKeptText) {
    std::vector<ShapedGlyph> glyphs;
    shape_level_run_into(face, *font, text, 0, text.size(), false, tabular, glyphs);
    ++state.counts.shaped_whole;
    visit(glyphs);
    return;
  }
  const bool reusable = !state.glyphs.empty() && same_shaping(state, face, font, tabular) &&
                        text.size() >= state.text.size() && text.starts_with(state.text);
  if (reusable && text.size() == state.text.size()) {
    ++state.counts.repeated;
    visit(state.glyphs);
    return;
  }
  bool extended = false;
  if (reusable) {
    std::size_t below = state.glyphs.size();
    for (int attempt = 0; attempt < kCutAttempts && !extended; ++attempt) {
      const std::size_t cut = safe_cut_below(state, below);
      if (cut == 0) break;
      extended = shape_from_cut(state, face, *font, text, tabular, cut);
      below = cut;
    }
  }
  if (extended) {
    ++state.counts.shaped_extended;
  } else {
    shape_whole(state, face, *font, text, tabular);
  }
  state.text.assign(text);
  state.font = font;
  state.embolden = face.embolden;
  state.face_tabular = face.tabular;
  state.tabular = tabular;
  visit(state.glyphs);
}

ExtendingShaperCounts extending_shaper_counts() { return kept().counts; }

void reset_extending_shaper() {
  Kept& state = kept();
  state = Kept{};
}

}  // namespace vesk_text
