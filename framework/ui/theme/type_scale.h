#pragma once
// The theme's fluid type scale and its document scroll settings: values the application host
// reads from a theme (fluid font sizes of type roles, and whether the document scrolls and in
// which directions). Nothing in the toolkit's own passes reads them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesk_ui::theme {

// One type role: its size is base + slope x (viewport width / 100), held between the two bounds.
struct TypeRole {
  float minimum = 0.0f;
  float base = 0.0f;
  float slope = 0.0f;
  float maximum = 0.0f;
  bool operator==(const TypeRole&) const = default;
};

// The five fixed roles (by default the sizes of the built-in text styles, not fluid), then any
// further roles by name.
struct TypeScale {
  TypeRole display{35.0f, 35.0f, 0.0f, 35.0f};
  TypeRole app{26.0f, 26.0f, 0.0f, 26.0f};
  TypeRole body{17.0f, 17.0f, 0.0f, 17.0f};
  TypeRole label{13.0f, 13.0f, 0.0f, 13.0f};
  TypeRole caption{11.0f, 11.0f, 0.0f, 11.0f};
  std::map<std::string, TypeRole, std::less<>> further;
  bool operator==(const TypeScale&) const = default;
};

// "display", "app", "body", "label", "caption" first, then the further roles; none when unknown.
std::optional<TypeRole> type_scale_role(const TypeScale& scale, std::string_view name);

// How the host scrolls a document whose root carries this theme. Each of the three may be left
// unset; the theme asks for document scrolling when any is set.
struct DocumentScrollSettings {
  static constexpr std::uint8_t kOverflowUnset = 255;
  // Horizontal overflow codes that keep the document from scrolling sideways.
  static constexpr std::uint8_t kOverflowHidden = 2;
  static constexpr std::uint8_t kOverflowClip = 3;
  std::optional<float> value;
  bool flag = false;
  std::uint8_t horizontal_overflow = kOverflowUnset;

  bool any_set() const { return value.has_value() || flag || horizontal_overflow != kOverflowUnset; }
  bool operator==(const DocumentScrollSettings&) const = default;
};

}  // namespace vesk_ui::theme
