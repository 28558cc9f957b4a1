/*
 * Turns the references that styles hold into concrete values: lengths and fluid sizes become
 * floats, a viewport width becomes a size class, a role name becomes a text style. The Theme
 * methods only read the record, and an unknown name falls back to zero or to the body style
 * instead of failing. resolve_length passes its percentage forms to FluidSize::evaluate with the
 * matching side of the viewport. The two free functions at the end need no Theme: one writes a
 * role's font into a Style, the other cuts a role name out of a longer identifier.
 */
#include "framework/ui/theme/theme.h"

#include <algorithm>
#include <cmath>

#include "framework/base/white_space.h"
#include "framework/ui/style/style.h"

namespace vesk_ui::theme {
namespace {

constexpr Rgba rgb(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f};
}
constexpr Rgba rgb_alpha(int r, int g, int b, float a) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}

// Indexed by ColorRole.
constexpr std::array<Rgba, color_role_count> dark_palette{
    rgb(7, 11, 20),        rgb(18, 24, 38),    rgb(26, 34, 51),     rgb(126, 194, 255),
    rgb(7, 11, 20),        rgb(238, 243, 251), rgb(147, 160, 181),  rgb_alpha(140, 170, 220, 0.14f),
    rgb(26, 34, 51),       rgb(26, 34, 51),    rgb(238, 243, 251),  rgb(26, 34, 51),
    rgb(238, 243, 251),    rgb(18, 24, 38),    rgb(238, 243, 251),  rgb(126, 194, 255),
    rgb(11, 16, 28),       rgb(238, 243, 251), rgb_alpha(140, 170, 220, 0.14f), rgb(230, 90, 90),
    rgb(7, 11, 20),        rgb(61, 214, 140),  rgb(240, 180, 41),   rgb(126, 194, 255),
    rgb_alpha(0, 0, 0, 0.6f),
};

// Used by text roles that the theme does not name, such as the button label.
constexpr TextStyle button_text{std::nullopt, 16.0f, 0.0f, 1.35f, 600};

}  // namespace

std::array<Rgba, color_role_count> default_palette() { return dark_palette; }

vesk::TypeIdentity Theme::type_identity() const { return vesk::type_identity<Theme>(); }

float FluidSize::evaluate(float extent) const {
  // With min 16, offset 8, percent 2 and max 40, an extent of 1280 gives 25.6 + 8 = 33.6, and 2000
  // gives 48, held to 40.
  const float x = extent * percent / 100.0f + offset;
  // Tested before max, so min is the answer even when the two bounds are crossed.
  if (x < min) return min;
  return std::min(x, max);
}

SizeClass Theme::size_class() const {
  const float width = viewport[0];
  // Each breakpoint belongs to the class above it: with 600 and 840, a width of 600 is Medium and
  // 840 is Expanded.
  if (width < breakpoints[0]) return SizeClass::Compact;
  if (width < breakpoints[1]) return SizeClass::Medium;
  return SizeClass::Expanded;
}

float Theme::resolve_length(const ThemeLength& length) const {
  const ThemeLength* at = &length;
  // Walks the nesting in a loop; `at` points into data that `length` keeps alive, so nothing is
  // copied.
  while (const auto* nested = std::get_if<ThemeLength::Nested>(&at->value)) {
    if (!nested->inner) return 0.0f;
    at = nested->inner.get();
  }
  if (const auto* px = std::get_if<ThemeLength::Px>(&at->value)) return px->value;
  if (const auto* r = std::get_if<ThemeLength::Rem>(&at->value)) return r->value * rem;
  if (const auto* w = std::get_if<ThemeLength::ViewportWidth>(&at->value)) return w->size.evaluate(viewport[0]);
  if (const auto* h = std::get_if<ThemeLength::ViewportHeight>(&at->value)) return h->size.evaluate(viewport[1]);
  const std::string& name = std::get<ThemeLength::Named>(at->value).name;
  // The four spacings come before the map, so a named size called "md" is not reached.
  if (name.size() == 2) {
    if (name == "xs") return space_xs;
    if (name == "sm") return space_sm;
    if (name == "md") return space_md;
    if (name == "lg") return space_lg;
  }
  const auto found = named_sizes.find(name);
  // Named sizes are fluid against the viewport width, not its height.
  return found == named_sizes.end() ? 0.0f : found->second.evaluate(viewport[0]);
}

TextStyle Theme::text_style(std::string_view role) const {
  if (role == "display") return text_display;
  if (role == "app") return text_app;
  if (role == "body") return text_body;
  if (role == "label") return text_label;
  if (role == "caption") return text_caption;
  const auto found = text_styles_by_name.find(std::string(role));
  // An entry without a style counts as missing and falls through.
  if (found != text_styles_by_name.end() && found->second) return *found->second;
  // Comes after the map, so a theme can replace the button style by naming it.
  if (role == "button") return button_text;
  return text_body;
}

void apply_role_fonts(const std::map<std::string, RoleFont>& role_fonts, std::string_view role, Style& style) {
  const auto found = role_fonts.find(std::string(role));
  if (found == role_fonts.end()) return;
  const RoleFont& font = found->second;
  // The family only fills a gap, while weight and italic overwrite what the style has.
  if (style.font_family().empty() && !font.family.empty()) style.set_family(font.family);
  if (font.weight) style.set_weight(std::clamp<std::uint16_t>(*font.weight, 1, 1000));
  if (font.italic == 1) style.set_italic(true);
  if (font.italic == 0) style.set_italic(false);
}

std::string_view parse_role_id(std::string_view text) {
  const std::string_view trimmed = vesk::trim_white_space(text);
  constexpr std::string_view full_prefix = "vesk.surface.";
  // The full prefix goes first and is cut only once: "vesk.surface.a.surface.b" gives
  // "a.surface.b", while "app.a.surface.b" is cut at its last marker and gives "b".
  if (trimmed.size() > 12 && trimmed.starts_with(full_prefix)) return trimmed.substr(full_prefix.size());
  constexpr std::string_view marker = ".surface.";
  const auto at = trimmed.rfind(marker);
  if (at != std::string_view::npos) return trimmed.substr(at + marker.size());
  return trimmed;
}

}  // namespace vesk_ui::theme
