#pragma once
// The size of a piece of text before anything is drawn, for layout, text fields and the paint
// pass. Measuring goes through the font stack in the thread's measuring slot; without one, or
// when the family has no faces, a font-less estimate keeps layout going and never waits for fonts.
//
// Decisions this code rests on:
// - One measuring mechanism: the style system's "text context" is the measuring slot, and its
//   block measure is `measure_with_font_stack`.
// - The matched face carries no metric record, so the line gap ratio g is the face's |descender|
//   over its units per em, 0.2 for a face without metrics; it is clamped at 0.5.
// - No code-point advance cache exists, so the estimate's advance term is always 0.
// - An empty text is estimated 1 wide, though the cell font would give it one column.
// - The estimate's three cluster kinds are the Latin fast path's width classes: class 0 has no
//   advance (0 em), class 1 is a text cluster (0.7 em from size 12, else 0.8 em; 1.0 em when it
//   starts above U+007F), any wider class 1.4 em.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "framework/text/font_request.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_ui {

struct TextExtent {
  float width = 1;
  float height = 1;
  bool operator==(const TextExtent&) const = default;
};

struct MeasureRequest {
  std::uint64_t family_key = 0;  // 0 the stack's default family
  std::uint16_t weight = 400;
  std::uint8_t style = 0;        // 0 normal, otherwise italic
  float size = 0;
};

struct MeasureResult {
  std::uint8_t found = 0;  // 1 measured
  float width = 0;
  float height = 0;
};

// Through the stack: the widest line and s × (1 + min(g, 0.5)) per line, s the size but at least 1.
MeasureResult measure_with_font_stack(const vesk_text::FontStack& stack, std::string_view text,
                                      const MeasureRequest& request);

// The font request and size the stack measures `request` with: its family, weight and slant at its
// size, but at least 1.
vesk_text::FontRequest stack_measuring_request(const MeasureRequest& request);
// The width `measure_with_font_stack` reports for a text of one line whose advances sum to
// `line_width`.
float stack_measured_width(float line_width);

// Text at a size in the default UI family, weight 400, upright; both at least 1.
TextExtent measure_text_layout(std::string_view text, float size);
// A run in its own font, every line considered; both at least 1.
TextExtent measure_text_run(std::string_view text, const vesk_text::FontRequest& request);

// The font-less estimate at max(size, 8): the cell font's metrics against the Latin fast path's
// clusters, line by line.
TextExtent estimate_text_extent(std::string_view text, float size);
// The terms of that estimate, for a caller that sums a text's clusters itself: the size it
// estimates at, the ems of each kind of cluster at that size, and how two extents combine (the
// larger, where a NaN does not count).
inline constexpr float kSmallestEstimatedSize = 8.0f;
inline constexpr float kEstimatedWideEms = 1.4f;
inline constexpr float kEstimatedAboveAsciiEms = 1.0f;
inline float estimated_size(float size) { return size >= kSmallestEstimatedSize ? size : kSmallestEstimatedSize; }
inline float estimated_text_ems(float estimated_size) { return estimated_size < 12 ? 0.8f : 0.7f; }
// A line's advances at that size: its ems, and its pairs' adjustment in thousandths of an em.
inline float estimated_advances(float ems, std::int32_t kerning, float estimated_size) {
  return ems * estimated_size + static_cast<float>(kerning) / 1000.0f * estimated_size;
}
inline float larger_extent(float a, float b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}
// The widest line of the fast-path part of that estimate, at the already clamped size.
float shaped_estimate_width(std::string_view text, float clamped_size);

// The extra width tracking (thousandths of the size) puts between the characters of a run.
float tracking_extent(std::string_view text, std::int32_t tracking, float size);

}  // namespace vesk_ui
