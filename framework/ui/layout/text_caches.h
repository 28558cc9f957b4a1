#pragma once
// The two text caches of a layout pass beside its node cache: the display lines of a text, keyed by
// the text's identity (address and length) so a lookup never compares contents, and the measured
// width of a text, keyed by font request and then by content, so equal words in different elements
// are measured once per font. Both live exactly as long as the pass's LayoutCache and count their
// lookups and misses for the benchmarks.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/text/font_request.h"
#include "framework/ui/guarded.h"
#include "framework/ui/layout/keyed_pass_cache.h"
#include "framework/ui/layout/text/text_lines.h"
#include "framework/ui/layout/text/text_lines_key.h"
#include "framework/ui/measure/text_measure.h"
#include "framework/ui/style/records.h"

namespace vesk_ui {

struct LayoutCache;
class Style;

// SipHash-1-3 of a text-lines key: text address (u64), text length (u64), width bits (u32), size
// bits (u32), weight (u16), italic (u8), family key (u64), tabular (u8), max_lines (u32), then the
// seven text-property bytes of `text_properties_bytes`.
std::uint64_t measure_cache_key_hash(std::uint64_t k0, std::uint64_t k1, const TextLinesKey& key);
// SipHash-1-3 of a font request for the outer level of the width cache: size bits (u32), weight
// (u16), italic (u8), family key (u64), tabular (u8).
std::uint64_t intrinsic_cache_key_hash(std::uint64_t k0, std::uint64_t k1, const vesk_text::FontRequest& font);

// The text properties as seven bytes: case (0xFF none), tabular figures, wrap (2 none), white
// space (0xFF none), overflow wrap (2 none), select and align (0xFF none).
std::array<std::uint8_t, 7> text_properties_bytes(const TextProperties& props);

struct TextCacheCounts {
  std::uint64_t lookups = 0;
  std::uint64_t misses = 0;
};

class TextLinesCache {
 public:
  std::optional<TextLines> find(const TextLinesKey& key) const {
    return map_.find_copy(key, [](const TextLines& lines) { return lines; });
  }
  void insert(TextLinesKey key, TextLines lines) { map_.insert(std::move(key), std::move(lines)); }
  std::size_t size() const { return map_.size(); }
  auto& cell_for_testing() { return map_.cell_for_testing(); }
  TextCacheCounts counts;

 private:
  struct Hash {
    std::uint64_t operator()(std::uint64_t k0, std::uint64_t k1, const TextLinesKey& key) const {
      return measure_cache_key_hash(k0, k1, key);
    }
  };
  KeyedPassCache<TextLinesKey, TextLines, Hash> map_;
};

class TextWidthCache {
 public:
  TextWidthCache();
  // A moved cache forgets the font it saw last on both sides.
  TextWidthCache(TextWidthCache&& other) noexcept;
  TextWidthCache& operator=(TextWidthCache&& other) noexcept;
  std::optional<TextExtent> find(const vesk_text::FontRequest& font, std::string_view text) const;
  // Creates the font's inner map when missing; an equal text already there is replaced.
  void insert(const vesk_text::FontRequest& font, std::string_view text, TextExtent extent);
  std::size_t font_count() const { return map_.borrow()->size(); }
  auto& cell_for_testing() {
    last_inner_ = nullptr;
    return map_;
  }
  TextCacheCounts counts;

 private:
  // Font requests compare like the lines key: the size by its bits, so every request equals itself.
  struct FontEqual {
    bool operator()(const vesk_text::FontRequest& a, const vesk_text::FontRequest& b) const;
  };
  struct FontHash {
    CacheHashKeys keys;
    std::size_t operator()(const vesk_text::FontRequest& font) const {
      return static_cast<std::size_t>(intrinsic_cache_key_hash(keys.k0, keys.k1, font));
    }
  };
  // Looked up by a borrowed view, so a hit copies no text.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using Inner = std::unordered_map<std::string, TextExtent, TextHash, std::equal_to<>>;
  using Outer = std::unordered_map<vesk_text::FontRequest, Inner, FontHash, FontEqual>;
  // The inner map of the font request seen last: a pass measures many texts in one font in a row,
  // and a lookup in that font then skips hashing the request. Inner maps stay where they are as
  // long as the cache lives (nothing is erased, and the outer map's nodes do not move).
  const Inner* recent_inner(const vesk_text::FontRequest& font) const;
  Guarded<Outer> map_;
  mutable vesk_text::FontRequest last_font_;
  mutable const Inner* last_inner_ = nullptr;
};

// `text_lines` of the text, served by the pass's cache:
// a second call with the same text identity, font, width, limit and properties wraps nothing.
TextLines layout_text_lines(LayoutCache& cache, std::string_view text, const vesk_text::FontRequest& font, float width,
                            std::uint32_t max_lines, const TextProperties& props);

// `measure_text_run` of the text in the font, served by the pass's cache.
TextExtent cached_text_width(LayoutCache& cache, std::string_view text, const vesk_text::FontRequest& font);

// The widest of the lines measured in `font` with the style's tracking at `size` added; 0 for no
// lines, and a NaN width is skipped.
float widest_line_width(LayoutCache& cache, const std::vector<std::string>& lines, const vesk_text::FontRequest& font,
                        const Style& style, float size);

}  // namespace vesk_ui
