#pragma once
// The values a theme resolves: lengths, fluid sizes, text styles, size classes and role fonts.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "framework/ui/style/enums.h"

namespace vesk_ui::theme {

using vesk_ui::ColorRole;
using Rgba = std::array<float, 4>;

inline constexpr std::size_t color_role_count = 25;

// Against an extent E: E * percent / 100 + offset, held between min and max (min wins).
struct FluidSize {
  float min = 0.0f;
  float offset = 0.0f;
  float percent = 0.0f;
  float max = 0.0f;
  float evaluate(float extent) const;
  bool operator==(const FluidSize&) const = default;
};

// A length the theme turns into points.
struct ThemeLength {
  struct Px {
    float value = 0.0f;
    bool operator==(const Px&) const = default;
  };
  struct Rem {
    float value = 0.0f;
    bool operator==(const Rem&) const = default;
  };
  struct ViewportWidth {
    FluidSize size;
    bool operator==(const ViewportWidth&) const = default;
  };
  struct ViewportHeight {
    FluidSize size;
    bool operator==(const ViewportHeight&) const = default;
  };
  struct Named {
    std::string name;
    bool operator==(const Named&) const = default;
  };
  // Resolves as its inner length; the byte takes part in equality only. Compared by content.
  struct Nested {
    std::shared_ptr<const ThemeLength> inner;
    std::uint8_t member = 0;
    bool operator==(const Nested& other) const;
  };
  std::variant<Px, Rem, ViewportWidth, ViewportHeight, Named, Nested> value;

  static ThemeLength px(float v) { return {Px{v}}; }
  static ThemeLength rem(float v) { return {Rem{v}}; }
  static ThemeLength named(std::string name) { return {Named{std::move(name)}}; }
  static ThemeLength nested(ThemeLength inner, std::uint8_t member) {
    return {Nested{std::make_shared<const ThemeLength>(std::move(inner)), member}};
  }
  bool operator==(const ThemeLength&) const = default;
};

struct TextStyle {
  std::optional<Rgba> color;
  float size = 0.0f;
  float tracking = 0.0f;
  float line_height = 0.0f;
  std::uint16_t weight = 0;
  bool operator==(const TextStyle&) const = default;
};

enum class SizeClass : std::uint8_t { Compact = 0, Medium = 1, Expanded = 2 };

// Per text role. italic: 0 off, 1 on, 2 not given.
struct RoleFont {
  std::string family;
  std::optional<std::uint16_t> weight;
  std::uint8_t italic = 2;
  bool operator==(const RoleFont&) const = default;
};

}  // namespace vesk_ui::theme
