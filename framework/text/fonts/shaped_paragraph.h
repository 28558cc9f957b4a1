#pragma once
// One shaping of a paragraph that a line breaker reads its candidate lines' widths off. Measuring
// each candidate line on its own shapes the paragraph once per candidate (once per character in
// CJK text); here the paragraph is shaped once, and the width of a piece of it is the sum of its
// glyph advances, the very sum `measure_text_width` makes of the piece shaped alone.
//
// A width is given only where that sum is exactly the piece's own: the paragraph is one face, left
// to right, with no explicit bidi controls (so every piece is too, with the same face), of one
// script at most besides the common ones (so HarfBuzz guesses every piece's script as the
// paragraph's, for which the piece holds a character of that script), and both cuts fall at the
// start of a cluster HarfBuzz marks safe to break at (no ligature, kerning pair or contextual form
// across it). Anywhere else the caller measures the piece itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text/font_request.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_text {

struct ShapingFont;
struct SegmentFace;

class ShapedParagraph {
 public:
  // Nothing when the paragraph is not one left-to-right face of one script (see above), when the
  // stack has no face for the request's family, and for the empty text.
  static std::optional<ShapedParagraph> shape(const FontStack& stack, std::string_view text,
                                              const FontRequest& request, float size);

  // The sum of the advances of text[start, end) scaled to the size, as `measure_text_width` gives
  // it for that text alone; nothing where the paragraph's shaping cannot tell (see above).
  std::optional<float> width(std::size_t start, std::size_t end) const;

  // `width(start, new_end)` for a line that grows at its end, given `width_to_end`, the width this
  // gave for text[start, end): only the glyphs between the two ends are added, onto that width, so
  // a line grown piece by piece costs its length once rather than once per piece. The additions
  // are the very ones `width` makes, in its order, so the float is the same. Where `end` is not
  // a cut that has a width (or lies past `new_end`), it is `width(start, new_end)`.
  std::optional<float> width_extended(std::size_t start, std::size_t end, float width_to_end,
                                      std::size_t new_end) const;

  // The same, kept for the thread: a paragraph wrapped again with the same face, settings and size
  // (another width, the bisection of a balanced wrap, the next frame) is not shaped again.
  static std::shared_ptr<const ShapedParagraph> kept(const FontStack& stack, std::string_view text,
                                                     const FontRequest& request, float size);

  const std::string& text() const { return text_; }

 private:
  static constexpr std::uint32_t kNoCut = UINT32_MAX;

  bool holds_script(std::size_t start, std::size_t end) const;
  // `sum` with the advances of glyphs [first, last) added one after the other.
  float sum_onto(float sum, std::uint32_t first, std::uint32_t last) const;

  static std::optional<ShapedParagraph> shape_with(const SegmentFace& single, std::string_view text,
                                                   const FontRequest& request, float size);

  std::string text_;
  std::shared_ptr<const ShapingFont> font_;
  float embolden_ = 0;
  std::uint8_t face_tabular_ = 0;
  bool tabular_ = false;
  float size_ = 0;
  std::vector<float> advances_;           // per glyph, scaled as the width sums them
  std::vector<std::uint32_t> glyph_at_;   // per byte offset and the end: the first glyph of a
                                          // cluster starting there that is safe to cut before
  std::vector<std::uint32_t> scripted_before_;  // per byte offset: characters of the script before it
  bool scripted_ = false;                 // the paragraph has a script besides the common ones
};

}  // namespace vesk_text
