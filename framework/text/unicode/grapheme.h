#pragma once
// Extended grapheme clusters (UAX #29 of Unicode 16.0, with the Indic conjunct rule GB9c), over
// one text or over a text held as two consecutive pieces, such as a gap buffer's halves, which are
// never joined into one string. Positions are byte offsets on character boundaries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/base/utf8.h"
#include "framework/text/unicode/properties.h"

namespace vesk_text {

// Decides cluster boundaries left to right, one code point at a time, in text order.
class GraphemeSegmenter {
 public:
  // True when a cluster starts at `c`, which is always so for the first code point.
  bool starts_cluster(char32_t c) {
    // Printable ASCII, most of most texts, has none of the properties the rules read: a cluster
    // starts at it unless a prepended mark came before, and it ends any sequence a rule follows.
    if (c >= 0x20 && c < 0x7F) {
      const bool boundary = !started_ || previous_ != GraphemeBreak::Prepend;
      started_ = true;
      previous_ = GraphemeBreak::Other;
      odd_regional_run_ = false;
      emoji_ = Emoji::none;
      conjunct_ = Conjunct::none;
      return boundary;
    }
    return starts_cluster_looked_up(c);
  }

 private:
  bool starts_cluster_looked_up(char32_t c);

  enum class Emoji : std::uint8_t { none, pictographic, pictographic_zwj };
  enum class Conjunct : std::uint8_t { none, consonant, consonant_linker };

  bool started_ = false;
  GraphemeBreak previous_ = GraphemeBreak::Other;
  // The run of regional indicators that ends at the previous code point has an odd length.
  bool odd_regional_run_ = false;
  // Where the previous code point leaves "pictographic Extend* ZWJ" (GB11).
  Emoji emoji_ = Emoji::none;
  // Where the previous code point leaves "Consonant [Extend Linker]* Linker [Extend Linker]*" (GB9c).
  Conjunct conjunct_ = Conjunct::none;
};

// A text as two consecutive pieces, each valid UTF-8 on its own; positions count through both.
struct SplitText {
  std::string_view first;
  std::string_view second;

  std::size_t size() const { return first.size() + second.size(); }
  // The code point that starts at `pos` (below size()); `next` becomes the offset after it.
  char32_t char_at(std::size_t pos, std::size_t& next) const;
  // The start of the code point that ends at `pos` (above 0).
  std::size_t char_before(std::size_t pos) const;
};

// The first cluster boundary after `pos`; the text length when there is none.
std::size_t next_grapheme_boundary(SplitText text, std::size_t pos);
// The last cluster boundary before `pos`; 0 when there is none.
std::size_t prev_grapheme_boundary(SplitText text, std::size_t pos);

inline std::size_t next_grapheme_boundary(std::string_view text, std::size_t pos) {
  return next_grapheme_boundary(SplitText{text, {}}, pos);
}
inline std::size_t prev_grapheme_boundary(std::string_view text, std::size_t pos) {
  return prev_grapheme_boundary(SplitText{text, {}}, pos);
}

// Calls `visit(start, end)` for every cluster of valid UTF-8 `text`, in order.
template <class Visit>
void for_each_grapheme(std::string_view text, Visit&& visit) {
  GraphemeSegmenter segmenter;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    // ASCII, most of most texts, without a call to the decoder.
    const auto lead = static_cast<unsigned char>(text[pos]);
    const char32_t c = lead < 0x80 ? (++pos, char32_t{lead}) : vesk::next_char(text, pos);
    if (segmenter.starts_cluster(c) && at > 0) {
      visit(start, at);
      start = at;
    }
  }
  if (!text.empty()) visit(start, text.size());
}

}  // namespace vesk_text
