/*
 * Turns stored colour values into concrete RGBA for a given theme. A fixed colour passes through
 * unchanged, while a themed one is either a palette role or the fill, text or border colour of a
 * class token, which is looked up by name on every call. Style::input_colors uses the same path
 * for text inputs and supplies fallbacks for the colours a style leaves out.
 */
#include "framework/ui/theme/color_resolution.h"

#include "framework/base/fatal.h"
#include "framework/ui/style/style.h"
#include "framework/ui/theme/class_tokens.h"

namespace vesk_ui::theme {
namespace {

constexpr Rgba transparent{0.0f, 0.0f, 0.0f, 0.0f};

// An unknown token does not fail: its fill and border become transparent, and its text falls back
// to OnSurface so that it stays visible.
Rgba resolve_theme_color(const ThemeColor& color, const Theme& theme) {
  if (const auto* token = std::get_if<ThemeColor::Token>(&color.value)) return theme.color(token->value);
  if (const auto* fill = std::get_if<ThemeColor::SurfaceFill>(&color.value)) {
    // `found` may own a style built just for this lookup, so the colour is copied out before it
    // goes out of scope.
    const RoleStyleRef found = theme.lookup_class_token(fill->value.text());
    return found ? found.get()->fill : transparent;
  }
  if (const auto* text = std::get_if<ThemeColor::SurfaceText>(&color.value)) {
    const RoleStyleRef found = theme.lookup_class_token(text->value.text());
    return found ? found.get()->fg : theme.color(ColorRole::OnSurface);
  }
  const auto& border = std::get<ThemeColor::SurfaceBorder>(color.value);
  const RoleStyleRef found = theme.lookup_class_token(border.value.text());
  if (!found || !found.get()->border) return transparent;
  return found.get()->border->color;
}

}  // namespace

Rgba resolve_color_value(const ColorValue& value, const Theme& theme) {
  if (const auto* fixed = std::get_if<ColorValue::Fixed>(&value.value)) {
    return {fixed->value.r, fixed->value.g, fixed->value.b, fixed->value.a};
  }
  if (const auto* themed = std::get_if<ColorValue::Theme>(&value.value)) return resolve_theme_color(themed->value, theme);
  // The unset value is the caller's to test for; reaching here is a fault in the caller.
  vesk::fatal("vesk_ui::theme::resolve_color_value: the colour value is unset");
}

}  // namespace vesk_ui::theme

namespace vesk_ui {

// The result holds text, placeholder, caret and selection colours, in that order.
std::array<std::array<float, 4>, 4> Style::input_colors(const theme::Theme& theme) const {
  using theme::resolve_color_value;
  const StyleProperty* fg = get(entries(), 13);
  const StyleProperty* placeholder = get(entries(), 14);
  const StyleProperty* caret = get(entries(), 15);
  const StyleProperty* selection = get(entries(), 16);
  std::array<std::array<float, 4>, 4> out{};
  out[0] = fg ? resolve_color_value(fg->get<13>(), theme) : theme.color(ColorRole::OnSurface);
  if (placeholder) {
    out[1] = resolve_color_value(placeholder->get<14>(), theme);
  } else if (fg) {
    out[1] = out[0];
    // The placeholder follows an explicit text colour at 60% of its alpha, so 0.5 becomes 0.3.
    out[1][3] *= 0.6f;
  } else {
    out[1] = theme.color(ColorRole::OnSurfaceVariant);
  }
  out[2] = caret ? resolve_color_value(caret->get<15>(), theme) : theme.color(ColorRole::Ring);
  if (selection) {
    out[3] = resolve_color_value(selection->get<16>(), theme);
  } else if (theme.selection_colors) {
    out[3] = theme.selection_colors->selection;
  } else {
    const theme::Rgba primary = theme.color(ColorRole::Primary);
    // The primary colour's own alpha is replaced, not multiplied.
    out[3] = {primary[0], primary[1], primary[2], 0.28f};
  }
  return out;
}

}  // namespace vesk_ui
