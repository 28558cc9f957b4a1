/*
 * Turns a window palette into a full kit theme in layers. A default-constructed theme comes first,
 * and a palette that is not dark then adds light values for six roles. The palette's own colours
 * follow, then the fixed sizes and text steps. Whatever no layer writes keeps the framework's
 * default.
 */
#include "app/ui/theme/app_theme.h"

#include <cstdint>
#include <initializer_list>

namespace murmel_app::ui::theme {
namespace {

using vesk_ui::ColorRole;
using vesk_ui::theme::Rgba;
using vesk_ui::theme::TextStyle;

Rgba rgba(const view::Colour& colour) { return Rgba{colour.r, colour.g, colour.b, colour.a}; }

Rgba opaque8(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return rgba(view::rgb8(red, green, blue)); }

// One colour can feed several roles. The role's enum value is its index in the theme's palette
// array.
void set(vesk_ui::theme::Theme& theme, std::initializer_list<ColorRole> roles, const view::Colour& colour) {
  for (const ColorRole role : roles) theme.palette[static_cast<std::size_t>(role)] = rgba(colour);
}

// The roles the palette does not cover keep readable values on a light background.
void make_light_base(vesk_ui::theme::Theme& theme) {
  theme.light = 1;
  auto& roles = theme.palette;
  roles[static_cast<std::size_t>(ColorRole::Secondary)] = opaque8(238, 242, 248);
  roles[static_cast<std::size_t>(ColorRole::OnSecondary)] = opaque8(16, 20, 24);
  roles[static_cast<std::size_t>(ColorRole::OnDanger)] = opaque8(255, 255, 255);
  roles[static_cast<std::size_t>(ColorRole::Success)] = opaque8(25, 123, 75);
  roles[static_cast<std::size_t>(ColorRole::Info)] = opaque8(36, 91, 219);
  roles[static_cast<std::size_t>(ColorRole::Scrim)] = Rgba{0.0f, 0.0f, 0.0f, 0.6f};
}

// Works on a copy, so fields of the style other than these four keep what `from` had. The line
// height is the same for each step.
TextStyle text_step(const TextStyle& from, float size, float tracking, std::uint16_t weight) {
  TextStyle step = from;
  step.size = size;
  step.tracking = tracking;
  step.line_height = 1.35f;
  step.weight = weight;
  return step;
}

}  // namespace

vesk_ui::theme::Theme app_theme(const view::WindowPalette& palette) {
  vesk_ui::theme::Theme theme;
  // The six roles written here do not overlap the ones set below. With a dark palette they stay at
  // the framework's defaults.
  if (palette.dark == 0) make_light_base(theme);

  set(theme, {ColorRole::Background, ColorRole::Sidebar}, palette.background);
  set(theme, {ColorRole::Surface, ColorRole::SurfaceHigh, ColorRole::Popover}, palette.surface);
  set(theme, {ColorRole::OnSurface, ColorRole::OnPopover, ColorRole::OnSidebar}, palette.text);
  set(theme, {ColorRole::OnSurfaceVariant}, palette.text_muted);
  set(theme, {ColorRole::Outline, ColorRole::SidebarBorder}, palette.hairline);
  set(theme, {ColorRole::Muted}, palette.fill);
  set(theme, {ColorRole::Primary, ColorRole::Accent, ColorRole::Ring}, palette.accent);
  set(theme, {ColorRole::OnPrimary, ColorRole::OnAccent}, palette.on_accent);
  set(theme, {ColorRole::Danger}, palette.danger);
  set(theme, {ColorRole::Warning}, palette.warning);

  theme.radius_sm = 4.0f;
  theme.radius_md = 6.0f;
  theme.radius_lg = 10.0f;
  theme.space_xs = 0.0f;
  // Each style is its own starting point, so the caption, for example, keeps its remaining default
  // fields rather than taking the body's.
  theme.text_display = text_step(theme.text_display, 30.0f, -0.02f, 600);
  theme.text_app = text_step(theme.text_app, 22.0f, -0.01f, 600);
  theme.text_body = text_step(theme.text_body, 13.0f, 0.0f, 600);
  theme.text_label = text_step(theme.text_label, 11.0f, 0.01f, 600);
  theme.text_caption = text_step(theme.text_caption, 10.0f, 0.02f, 500);
  theme.control_height = 28.0f;
  return theme;
}

}  // namespace murmel_app::ui::theme
