#pragma once
// The errors of the text subsystem (faces, glyphs, rasterising), with their fixed texts.
#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

namespace vesk_text {

// A loaded face's 64-bit identity (its face id), shown in diagnostics as FontId(<decimal id>).
struct FontId {
  std::uint64_t value = 0;
  bool operator==(const FontId&) const = default;
};

struct TextError {
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  struct UnsupportedFont {
    FontId font;
    bool operator==(const UnsupportedFont&) const = default;
  };
  struct TooLarge {
    bool operator==(const TooLarge&) const = default;
  };
  struct InvalidOutline {
    bool operator==(const InvalidOutline&) const = default;
  };
  struct MissingGlyph {
    std::uint32_t code_point = 0;
    bool operator==(const MissingGlyph&) const = default;
  };
  using Kind = std::variant<Empty, UnsupportedFont, TooLarge, InvalidOutline, MissingGlyph>;

  Kind kind;

  bool operator==(const TextError&) const = default;
};

// "FontId(<decimal id>)", the id's diagnostic form.
std::string to_string(FontId id);

// "empty text", "unsupported font FontId(7)", "text too large to rasterize", "invalid outline font",
// "missing glyph U+0041" (upper-case hexadecimal, at least four digits).
std::string to_string(const TextError& error);

}  // namespace vesk_text

template <>
struct fmt::formatter<vesk_text::TextError> : fmt::formatter<std::string_view> {
  auto format(const vesk_text::TextError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_text::to_string(e), ctx);
  }
};
