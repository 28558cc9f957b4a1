// UTF-16 offsets at the platform boundary, the caret's x offset and the offsets of masked text.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/text/unicode/grapheme.h"
#include "framework/ui/measure/text_measure.h"
#include "framework/ui/text_editor/edit_protocol.h"
#include "framework/ui/text_editor/utf8_bytes.h"

namespace vesk_ui {
namespace {

// The sum of the eight byte lanes of `lanes`.
std::uint64_t lane_sum(std::uint64_t lanes) {
  constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;
  const std::uint64_t pairs = (lanes & kEven) + ((lanes >> 8) & kEven);
  return (pairs * 0x0001000100010001ull) >> 48;
}

// Every character start counts one unit, and a four-byte character (above U+FFFF) one more.
// Eight bytes at a time: in each byte, bit 7 of the word shifted left by k is the byte's bit 7 - k,
// so a continuation byte (10xxxxxx) and a four-byte lead (11110xxx) show as single high bits,
// counted per byte lane for up to 255 words before the lanes are summed.
std::uint64_t utf16_units(std::string_view text) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::uint64_t units = 0;
  std::size_t i = 0;
  while (i + 8 <= text.size()) {
    std::uint64_t continuations = 0;
    std::uint64_t four_byte_leads = 0;
    std::size_t words = 0;
    for (; words < 255 && i + 8 <= text.size(); ++words, i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, 8);
      continuations += (word & ~(word << 1) & kHigh) >> 7;
      four_byte_leads += (word & (word << 1) & (word << 2) & (word << 3) & kHigh) >> 7;
    }
    units += 8 * words - lane_sum(continuations) + lane_sum(four_byte_leads);
  }
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    units += static_cast<std::uint64_t>(!is_utf8_continuation(text[i])) + static_cast<std::uint64_t>(byte >= 0xF0);
  }
  return units;
}

std::uint32_t saturated(std::uint64_t units) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(units, kMaxUtf16Offset));
}

// The start of the character that holds `position` of `text`, clamped to its length.
std::size_t char_start_at_or_before(std::string_view text, std::size_t position) {
  position = std::min(position, text.size());
  while (position > 0 && position < text.size() && is_utf8_continuation(text[position])) {
    --position;
  }
  return position;
}

std::size_t char_units(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }
std::size_t char_bytes(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

}  // namespace

std::uint32_t utf16_length(std::string_view text) { return saturated(utf16_units(text)); }

std::uint32_t utf16_offset(const TextEditor& editor, std::size_t position) {
  const auto [first, second] = gap_buffer_split(editor.buffer);
  if (position <= first.size()) return saturated(utf16_units(first.substr(0, char_start_at_or_before(first, position))));
  const std::size_t in_second = char_start_at_or_before(second, position - first.size());
  return saturated(utf16_units(first) + utf16_units(second.substr(0, in_second)));
}

std::size_t byte_offset_from_utf16(std::string_view text, std::uint32_t offset) {
  std::size_t left = offset;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t units = char_units(lead);
    if (units > left) return i;
    left -= units;
    i += char_bytes(lead);
  }
  return text.size();
}

std::size_t byte_offset_from_utf16(const TextEditor& editor, std::uint32_t offset) {
  const auto [first, second] = gap_buffer_split(editor.buffer);
  std::size_t left = offset;
  std::size_t position = 0;
  for (const std::string_view half : {first, second}) {
    for (std::size_t i = 0; i < half.size();) {
      const auto lead = static_cast<unsigned char>(half[i]);
      const std::size_t units = char_units(lead);
      if (units > left) return position + i;
      left -= units;
      i += char_bytes(lead);
    }
    position += half.size();
  }
  return position;
}

float caret_x_offset(std::string_view text, std::size_t position, float font_size) {
  const std::size_t end = char_start_at_or_before(text, position);
  // The measurement never answers below 1 (it sizes boxes); the caret before all text is at 0.
  if (end == 0) return 0.0f;
  return measure_text_layout(text.substr(0, end), font_size).width;
}

std::size_t masked_offset(const MaskedTextView& view, std::size_t position) {
  if (!view.masked) return position;
  std::size_t clusters = 0;
  for (std::size_t end = 0; end < view.text.size();) {
    end = vesk_text::next_grapheme_boundary(view.text, end);
    if (end > position) break;
    ++clusters;
  }
  return 3 * clusters;
}

std::optional<std::vector<std::uint32_t>> secure_text_utf16_boundaries(const MaskedTextView& view) {
  if (!view.masked) return std::nullopt;
  constexpr std::size_t kClusters = 64;
  std::vector<std::uint32_t> boundaries{0};
  std::uint64_t units = 0;
  for (std::size_t start = 0; start < view.text.size() && boundaries.size() <= kClusters;) {
    const std::size_t end = vesk_text::next_grapheme_boundary(view.text, start);
    units += utf16_units(view.text.substr(start, end - start));
    boundaries.push_back(saturated(units));
    start = end;
  }
  boundaries.back() = utf16_length(view.text);
  return boundaries;
}

}  // namespace vesk_ui
