#pragma once
// Where a piece of a WGSL text lies: a byte range, and the line and column it starts at. Lines and
// columns count from 1; columns count bytes, as the device's shader compiler counts them, so both
// sources of errors agree on a position.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk_render::wgsl {

struct Span {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  bool operator==(const Span&) const = default;
};

struct Location {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  bool operator==(const Location&) const = default;
};

// The line and column of `span`'s first byte in `text` (an offset past the end is clamped to it).
Location span_location(std::string_view text, Span span);

// The smallest span covering both.
Span span_join(Span first, Span last);

// A failure of the front end: the message, and where in the text it lies when that is known.
struct Error {
  std::string message;
  std::optional<Span> span;
};

}  // namespace vesk_render::wgsl
