/*
 * Converts byte offsets to line and column by scanning the text, and merges spans; it keeps no
 * state.
 */
#include "framework/gpu_render/custom_post/wgsl/wgsl_span.h"

#include <algorithm>

namespace vesk_render::wgsl {

Location span_location(std::string_view text, Span span) {
  const std::size_t end = std::min<std::size_t>(span.offset, text.size());
  Location location;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++location.line;
      line_start = i + 1;
    }
  }
  // For offset 4 in `ab`, newline, `cd`, `line_start` is 3, giving column 4 - 3 + 1 = 2.
  location.column = static_cast<std::uint32_t>(end - line_start + 1);
  return location;
}

Span span_join(Span first, Span last) {
  const std::uint32_t begin = std::min(first.offset, last.offset);
  const std::uint32_t end = std::max(first.offset + first.length, last.offset + last.length);
  return {begin, end - begin};
}

}  // namespace vesk_render::wgsl
