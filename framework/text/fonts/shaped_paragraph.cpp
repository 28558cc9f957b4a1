#include "framework/text/fonts/shaped_paragraph.h"

#include <hb.h>

#include "framework/base/utf8.h"
#include "framework/text/fonts/itemize.h"
#include "framework/text/fonts/shaping.h"

namespace vesk_text {
namespace {

// Embeddings, overrides and isolates: with one of them, a piece cut off from it could run in
// another direction than the paragraph did.
bool is_explicit_bidi_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// The scripts HarfBuzz passes over when it guesses a text's script from its first character.
bool is_common_script(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

}  // namespace

std::optional<ShapedParagraph> ShapedParagraph::shape(const FontStack& stack, std::string_view text,
                                                      const FontRequest& request, float size) {
  if (text.empty() || text.size() >= kNoCut) return std::nullopt;
  const auto single = single_segment_face(stack, text, request);
  if (!single) return std::nullopt;
  return shape_with(*single, text, request, size);
}

std::shared_ptr<const ShapedParagraph> ShapedParagraph::kept(const FontStack& stack, std::string_view text,
                                                             const FontRequest& request, float size) {
  // Past this size a paragraph is shaped for its call alone rather than held for the thread's life.
  constexpr std::size_t kLongestKept = 64 * 1024;
  thread_local std::shared_ptr<const ShapedParagraph> last;
  if (text.empty() || text.size() >= kNoCut) return nullptr;
  const auto single = single_segment_face(stack, text, request);
  if (!single) return nullptr;
  if (last != nullptr && last->font_ == single->font && last->embolden_ == single->face.embolden &&
      last->face_tabular_ == single->face.tabular && last->tabular_ == (request.tabular != 0) &&
      last->size_ == size && last->text_ == text) {
    return last;
  }
  auto shaped = shape_with(*single, text, request, size);
  if (!shaped) return nullptr;
  auto out = std::make_shared<const ShapedParagraph>(std::move(*shaped));
  if (text.size() <= kLongestKept) last = out;
  return out;
}

std::optional<ShapedParagraph> ShapedParagraph::shape_with(const SegmentFace& single, std::string_view text,
                                                           const FontRequest& request, float size) {
  ShapedParagraph out;
  out.scripted_before_.resize(text.size() + 1);
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  hb_script_t only_script = HB_SCRIPT_INVALID;
  std::uint32_t scripted = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = vesk::next_char(text, pos);
    if (is_explicit_bidi_control(c)) return std::nullopt;
    const hb_script_t script = hb_unicode_script(unicode, c);
    if (!is_common_script(script)) {
      if (only_script != HB_SCRIPT_INVALID && script != only_script) return std::nullopt;
      only_script = script;
      ++scripted;
    }
    for (std::size_t i = start + 1; i <= pos; ++i) out.scripted_before_[i] = scripted;
  }
  out.scripted_ = only_script != HB_SCRIPT_INVALID;

  std::vector<ShapedGlyph> glyphs;
  std::vector<std::uint8_t> unsafe;
  shape_level_run_breakable(single.face, *single.font, text, 0, text.size(), false, request.tabular != 0, glyphs,
                            unsafe);
  if (glyphs.size() != unsafe.size()) return std::nullopt;

  const float units = single.face.units_per_em == 0 ? 1.0f : static_cast<float>(single.face.units_per_em);
  out.advances_.reserve(glyphs.size());
  for (const ShapedGlyph& glyph : glyphs) out.advances_.push_back((static_cast<float>(glyph.x_advance) * size) / units);
  out.glyph_at_.assign(text.size() + 1, kNoCut);
  for (std::size_t first = 0; first < glyphs.size();) {
    const std::uint32_t cluster = glyphs[first].cluster;
    // Left to right, the clusters only grow; anything else is not a shaping this can read.
    if (cluster >= text.size() || (first > 0 && cluster <= glyphs[first - 1].cluster)) return std::nullopt;
    bool unsafe_here = false;
    std::size_t next = first;
    for (; next < glyphs.size() && glyphs[next].cluster == cluster; ++next) unsafe_here = unsafe_here || unsafe[next] != 0;
    if (first == 0 ? cluster == 0 : !unsafe_here) out.glyph_at_[cluster] = static_cast<std::uint32_t>(first);
    first = next;
  }
  out.glyph_at_[text.size()] = static_cast<std::uint32_t>(glyphs.size());

  out.text_.assign(text);
  out.font_ = single.font;
  out.embolden_ = single.face.embolden;
  out.face_tabular_ = single.face.tabular;
  out.tabular_ = request.tabular != 0;
  out.size_ = size;
  return out;
}

std::optional<float> ShapedParagraph::width(std::size_t start, std::size_t end) const {
  if (start > end || end > text_.size()) return std::nullopt;
  if (start == end) return 0.0f;
  const std::uint32_t first = glyph_at_[start];
  const std::uint32_t last = glyph_at_[end];
  if (first == kNoCut || last == kNoCut) return std::nullopt;
  if (!holds_script(start, end)) return std::nullopt;
  // Summed from the start, one glyph after the other, as the piece's own measure sums it: the
  // same additions in the same order give the same float.
  return sum_onto(0.0f, first, last);
}

std::optional<float> ShapedParagraph::width_extended(std::size_t start, std::size_t end, float width_to_end,
                                                     std::size_t new_end) const {
  if (start > end || end > new_end || new_end > text_.size()) return width(start, new_end);
  if (end == new_end) return width_to_end;
  // The width up to `end` is the sum from the start's glyph on, so the start is a cut as well;
  // `start == end` has a width without being one, and is summed whole.
  const std::uint32_t first = glyph_at_[start];
  const std::uint32_t middle = glyph_at_[end];
  const std::uint32_t last = glyph_at_[new_end];
  if (start == end || first == kNoCut || middle == kNoCut || !holds_script(start, end)) return width(start, new_end);
  if (last == kNoCut || !holds_script(start, new_end)) return std::nullopt;
  return sum_onto(width_to_end, middle, last);
}

bool ShapedParagraph::holds_script(std::size_t start, std::size_t end) const {
  // A piece of common characters alone would be shaped without the paragraph's script.
  return !scripted_ || scripted_before_[end] != scripted_before_[start];
}

float ShapedParagraph::sum_onto(float sum, std::uint32_t first, std::uint32_t last) const {
  for (std::uint32_t g = first; g < last; ++g) sum += advances_[g];
  return sum;
}


}  // namespace vesk_text
