/*
 * Answers a layout pass's requests for wrapped lines and run widths, doing the work only on a
 * miss. layout_text_lines and cached_text_width take the same path: count the lookup, try the
 * cache, then count the miss, compute, store and return. The width cache has two levels, font then
 * text, and its find and insert share a remembered pointer to the inner map used last.
 */
#include "framework/ui/layout/text_caches.h"

#include <bit>
#include <cmath>
#include <span>

#include "framework/base/hash.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {
namespace {

// `none` has to lie outside the values E takes, or an unset property would give the same byte as a
// set one.
template <class E>
std::uint8_t optional_byte(const std::optional<E>& value, std::uint8_t none) {
  return value.has_value() ? static_cast<std::uint8_t>(*value) : none;
}

void write_u8(vesk::SipHash13& hash, std::uint8_t value) {
  const std::byte b{value};
  hash.write(std::span(&b, 1));
}

// Low byte first whatever the machine's byte order: a weight of 700 (0x02BC) is hashed as BC, then
// 02.
void write_u16(vesk::SipHash13& hash, std::uint16_t value) {
  const std::array<std::byte, 2> bytes{std::byte(value & 0xFF), std::byte(value >> 8)};
  hash.write(bytes);
}

}  // namespace

std::array<std::uint8_t, 7> text_properties_bytes(const TextProperties& props) {
  constexpr std::uint8_t kNoByte = 0xFF;
  constexpr std::uint8_t kNoFlag = 2;
  return {optional_byte(props.text_case, kNoByte),     static_cast<std::uint8_t>(props.tabular_figures ? 1 : 0),
          optional_byte(props.wrap, kNoFlag),          optional_byte(props.white_space, kNoByte),
          optional_byte(props.overflow_wrap, kNoFlag), optional_byte(props.select, kNoByte),
          optional_byte(props.align, kNoByte)};
}

// The characters themselves are not read, so a text must stay in place and unchanged while its
// lines may still be looked up.
std::uint64_t measure_cache_key_hash(std::uint64_t k0, std::uint64_t k1, const TextLinesKey& key) {
  vesk::SipHash13 hash(k0, k1);
  hash.write_u64(reinterpret_cast<std::uintptr_t>(key.text_address));
  hash.write_u64(key.text_length);
  hash.write_u32(key.width_bits);
  hash.write_u32(key.size_bits);
  write_u16(hash, key.weight);
  write_u8(hash, key.italic);
  hash.write_u64(key.family_key);
  write_u8(hash, key.tabular);
  hash.write_u32(key.max_lines);
  const auto props = text_properties_bytes(key.props);
  hash.write(std::as_bytes(std::span(props)));
  return hash.finish();
}

std::uint64_t intrinsic_cache_key_hash(std::uint64_t k0, std::uint64_t k1, const vesk_text::FontRequest& font) {
  vesk::SipHash13 hash(k0, k1);
  hash.write_u32(std::bit_cast<std::uint32_t>(font.size));
  write_u16(hash, font.weight);
  write_u8(hash, font.italic);
  hash.write_u64(font.family_key);
  write_u8(hash, font.tabular);
  return hash.finish();
}

// Reads the same five fields as intrinsic_cache_key_hash, since equal requests must hash alike for
// the map to find them. By bits a NaN size matches itself, while 0 and -0 count as two sizes.
bool TextWidthCache::FontEqual::operator()(const vesk_text::FontRequest& a, const vesk_text::FontRequest& b) const {
  return std::bit_cast<std::uint32_t>(a.size) == std::bit_cast<std::uint32_t>(b.size) && a.weight == b.weight &&
         a.italic == b.italic && a.family_key == b.family_key && a.tabular == b.tabular;
}

TextWidthCache::TextWidthCache() : map_(Outer(0, FontHash{CacheHashKeys::random()})) {}

// The map's nodes now belong to this cache, so a pointer left in `other` would let it answer from
// a map it no longer owns.
TextWidthCache::TextWidthCache(TextWidthCache&& other) noexcept : counts(other.counts), map_(std::move(other.map_)) {
  other.last_inner_ = nullptr;
}

TextWidthCache& TextWidthCache::operator=(TextWidthCache&& other) noexcept {
  counts = other.counts;
  map_ = std::move(other.map_);
  last_inner_ = nullptr;
  other.last_inner_ = nullptr;
  return *this;
}

const TextWidthCache::Inner* TextWidthCache::recent_inner(const vesk_text::FontRequest& font) const {
  return last_inner_ != nullptr && FontEqual{}(last_font_, font) ? last_inner_ : nullptr;
}

std::optional<TextExtent> TextWidthCache::find(const vesk_text::FontRequest& font, std::string_view text) const {
  const auto borrow = map_.borrow();
  const Inner* fonts_texts = recent_inner(font);
  if (fonts_texts == nullptr) {
    const auto outer = borrow->find(font);
    if (outer == borrow->end()) return std::nullopt;
    fonts_texts = &outer->second;
    // Remembered before the text is searched, so even a missing text lets the next find in this
    // font skip the outer map.
    last_font_ = font;
    last_inner_ = fonts_texts;
  }
  const auto inner = fonts_texts->find(text);
  if (inner == fonts_texts->end()) return std::nullopt;
  return inner->second;
}

void TextWidthCache::insert(const vesk_text::FontRequest& font, std::string_view text, TextExtent extent) {
  const auto borrow = map_.borrow_mut();
  Inner& inner = (*borrow)[font];
  last_font_ = font;
  last_inner_ = &inner;
  // Searching by view first means a string is built only for a text that is new to this font.
  if (const auto found = inner.find(text); found != inner.end()) {
    found->second = extent;
  } else {
    inner.emplace(std::string(text), extent);
  }
}

TextLines layout_text_lines(LayoutCache& cache, std::string_view text, const vesk_text::FontRequest& font, float width,
                            std::uint32_t max_lines, const TextProperties& props) {
  TextLinesKey key = text_lines_key(text, font, width, max_lines, props);
  ++cache.text_lines.counts.lookups;
  if (auto hit = cache.text_lines.find(key)) return std::move(*hit);
  ++cache.text_lines.counts.misses;
  TextLines lines = text_lines(text, font, max_lines, props, width, &cache);
  cache.text_lines.insert(std::move(key), lines);
  return lines;
}

TextExtent cached_text_width(LayoutCache& cache, std::string_view text, const vesk_text::FontRequest& font) {
  ++cache.text_widths.counts.lookups;
  if (const auto hit = cache.text_widths.find(font, text)) return *hit;
  ++cache.text_widths.counts.misses;
  const TextExtent extent = measure_text_run(text, font);
  cache.text_widths.insert(font, text, extent);
  return extent;
}

float widest_line_width(LayoutCache& cache, const std::vector<std::string>& lines, const vesk_text::FontRequest& font,
                        const Style& style, float size) {
  float widest = 0.0f;
  for (const std::string& line : lines) {
    // Tracking is added outside the cache because the width key holds none, so styles that differ
    // only there share an entry: a cached 40 becomes 43 with a tracking extent of 3.
    const float width = cached_text_width(cache, line, font).width + tracking_extent(line, style.tracking(), size);
    if (!std::isnan(width)) widest = std::fmax(widest, width);
  }
  return widest;
}

}  // namespace vesk_ui
