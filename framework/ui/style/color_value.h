#pragma once
// Style colours: a fixed colour or a reference into the theme, resolved only when painted or
// measured so that a theme change recolours everything without rebuilding styles.
#include <string>
#include <string_view>
#include <variant>

#include "framework/ui/style/enums.h"
#include "framework/ui/style/record_shape.h"

namespace vesk_ui {

// The name of a surface role (a class token) or of a text role: a borrowed static text, or an owned
// one. Two ids with the same bytes are equal whichever way they hold them.
class RoleId {
 public:
  RoleId() = default;
  // `name` must outlive every copy: a literal or another static text.
  static RoleId borrowed(std::string_view name) { return RoleId(Storage(std::in_place_index<0>, name)); }
  static RoleId owned(std::string name) { return RoleId(Storage(std::in_place_index<1>, std::move(name))); }

  std::string_view text() const {
    return value_.index() == 0 ? std::get<0>(value_) : std::string_view(std::get<1>(value_));
  }
  bool is_owned() const { return value_.index() == 1; }
  bool operator==(const RoleId& other) const { return text() == other.text(); }

 private:
  using Storage = std::variant<std::string_view, std::string>;
  explicit RoleId(Storage value) : value_(std::move(value)) {}
  Storage value_;
};

// RoleId("card").
void text_form(const RoleId& value, std::string& out);

struct ThemeColor {
  VESK_UI_CHOICE;
  using Token = OneField<"Token", ColorRole>;
  using SurfaceFill = OneField<"SurfaceFill", RoleId>;
  using SurfaceText = OneField<"SurfaceText", RoleId>;
  using SurfaceBorder = OneField<"SurfaceBorder", RoleId>;
  std::variant<Token, SurfaceFill, SurfaceText, SurfaceBorder> value;
  bool operator==(const ThemeColor&) const = default;
};

// A style colour, or unset. Style properties never store the unset value (their setters remove
// the property instead); readers treat it like a missing property.
struct ColorValue {
  using Fixed = OneField<"Fixed", Srgba>;
  using Theme = OneField<"Theme", ThemeColor>;
  std::variant<std::monostate, Fixed, Theme> value;

  static ColorValue fixed(Srgba color) { return {Fixed{color}}; }
  static ColorValue token(ColorRole role) { return {Theme{ThemeColor{ThemeColor::Token{role}}}}; }
  static ColorValue surface_fill(RoleId role) { return {Theme{ThemeColor{ThemeColor::SurfaceFill{std::move(role)}}}}; }
  static ColorValue surface_text(RoleId role) { return {Theme{ThemeColor{ThemeColor::SurfaceText{std::move(role)}}}}; }
  static ColorValue surface_border(RoleId role) {
    return {Theme{ThemeColor{ThemeColor::SurfaceBorder{std::move(role)}}}};
  }
  bool is_set() const { return value.index() != 0; }
  bool operator==(const ColorValue&) const = default;
};

// None when unset, else Some(Fixed(Srgba { .. })) or Some(Theme(SurfaceFill(RoleId("card")))).
void text_form(const ColorValue& value, std::string& out);

}  // namespace vesk_ui
