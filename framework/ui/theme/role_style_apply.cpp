/*
 * Writes a role style onto an element. apply_class_token finds the token in the current theme, and
 * class_token_style picks the variant for the theme's size class and copies its properties into
 * the element's style. Colours are stored as token names, while lengths, fonts and radii are
 * resolved at once. Properties without a slot of their own are gathered in one BoxStyle, and the
 * element's kind is changed last, only for containers.
 */
#include "framework/ui/theme/role_style_apply.h"

#include <cmath>
#include <utility>

#include "framework/base/saturating.h"
#include "framework/ui/style/style.h"
#include "framework/ui/style/write_rule.h"

namespace vesk_ui::theme {
namespace {

float elevation_value(Elevation elevation) {
  switch (elevation) {
    case Elevation::E0: return 0.0f;
    case Elevation::E1: return 1.0f;
    case Elevation::E2: return 4.0f;
    case Elevation::E3: return 8.0f;
    case Elevation::E4: return 16.0f;
  }
  return 0.0f;
}

// The style that applies in `size_class`: the first matching variant, searched again among its own.
const RoleStyle& responsive(const RoleStyle& role, SizeClass size_class) {
  const RoleStyle* current = &role;
  for (;;) {
    const RoleVariant* match = nullptr;
    for (const RoleVariant& variant : current->variants) {
      if (variant.size_class == size_class) {
        match = &variant;
        break;
      }
    }
    if (match == nullptr) return *current;
    current = &match->style;
  }
}

// An absent extent is not a fraction, so the `percent` helper below needs no test of its own for
// it.
bool is_fraction(const std::optional<ExtentSpec>& extent) {
  return extent && std::holds_alternative<ExtentSpec::Fraction>(extent->value);
}

}  // namespace

std::uint32_t round_to_u32(float value) { return vesk::saturating_cast<std::uint32_t>(std::round(value)); }
std::int32_t round_to_i32(float value) { return vesk::saturating_cast<std::int32_t>(std::round(value)); }

TransitionSpec make_transition(std::string name, MotionDuration duration, EasingValue curve) {
  TransitionSpec spec;
  spec.name = std::move(name);
  spec.duration = std::move(duration);
  spec.curve = std::move(curve);
  return spec;
}

// `name` must be the token `base` was found under, because the colours are looked up again by that
// name and are not copied from `base`.
void class_token_style(const RoleStyle& base, const RoleId& name, Element& element, const Theme& theme) {
  const RoleStyle& role = responsive(base, theme.size_class());
  Style& style = element.style;
  const std::string owned_name(name.text());

  // Colours are references into the theme, so a later theme recolours the element.
  style.set_background(ColorValue::surface_fill(RoleId::owned(owned_name)));
  style.set_fg(ColorValue::surface_text(RoleId::owned(owned_name)));
  if (role.border) {
    style.set_border_color(ColorValue::surface_border(RoleId::owned(owned_name)));
    style.set_border_width(role.border->width);
  }

  if (role.radius) style.set_radius(*role.radius);
  if (role.backdrop_blur) {
    style.set_backdrop_blur(*role.backdrop_blur);
    style.put<33>(std::nullopt);
  }
  if (role.elevation) style.set_prop_30(elevation_value(*role.elevation));
  // Written even when the role has no lip, unlike the optional properties around it.
  style.put<31>(role.lip);

  // Role groups are top, right, bottom, left; padding and margin properties are left, top, right, bottom.
  if (role.padding) {
    const auto& p = *role.padding;
    // Role padding {8, 16, 8, 16} is passed on as left 16, top 8, right 16, bottom 8.
    style.set_padding(Edges{theme.resolve_length(p[3]), theme.resolve_length(p[0]), theme.resolve_length(p[1]),
                            theme.resolve_length(p[2])});
  }
  Sides margin_auto;
  if (role.margin) {
    const auto& m = *role.margin;
    // An automatic side counts as 0 in the margin property and is flagged in margin_auto, which
    // travels in the BoxStyle.
    auto side = [&](std::size_t i) { return m[i] ? theme.resolve_length(*m[i]) : 0.0f; };
    style.set_margin(Edges{side(3), side(0), side(1), side(2)});
    margin_auto = Sides{.top = !m[0], .right = !m[1], .bottom = !m[2], .left = !m[3]};
  }
  if (role.gap) style.set_gap(theme.resolve_length(*role.gap));

  // An extent goes down one of two paths: `points` answers for lengths and viewport sizes,
  // `percent` for fractions, and each gives nothing for the other's kind. The table token's full
  // width thus reaches only box.width_percent, as 100.
  auto points = [&](const std::optional<ExtentSpec>& extent) -> std::optional<float> {
    if (!extent || is_fraction(extent)) return std::nullopt;
    return theme.resolve_extent(*extent).value;
  };
  auto percent = [&](const std::optional<ExtentSpec>& extent) -> std::optional<float> {
    if (!is_fraction(extent)) return std::nullopt;
    return theme.resolve_extent(*extent).value;
  };
  if (auto width = points(role.width)) style.set_width(width);
  if (auto min_height = points(role.min_height)) style.put<6>(min_height);
  if (auto height = points(role.height)) style.put<5>(height);
  if (auto max_height = points(role.max_height)) style.put<7>(max_height);
  // A text role's measure in characters takes the place of a width in points.
  if (role.max_width && !(role.text_role && role.max_width_ch)) style.put<8>(theme.resolve_length(*role.max_width));

  // Without a ratio in the role the element's present value is put back, so it is not lost.
  style.put<50>(role.aspect_ratio.value_or(style.prop_50()));

  if (role.edge_pin_inset) {
    EdgePin pin;
    pin.inset = round_to_u32(theme.resolve_length(*role.edge_pin_inset));
    pin.code = 3;
    style.put<51>(pin);
  }

  if (role.z_index) style.set_z_index(*role.z_index);
  if (role.overflow) style.set_clip(*role.overflow != Overflow::Visible);
  if (role.placement) style.set_grid_placement(*role.placement);

  BoxStyle box;
  box.width_percent = percent(role.width);
  box.min_height_percent = percent(role.min_height);
  if (role.min_width) box.min_width = theme.resolve_length(*role.min_width);
  box.max_width_ch = role.max_width_ch;
  box.object_position = role.object_position;
  box.scrollbar = role.scrollbar;
  box.margin_auto = margin_auto;
  // Sides are recorded only for a partial border; a border on four sides leaves this field at its
  // default.
  if (role.border && !(role.border->sides[0] && role.border->sides[1] && role.border->sides[2] &&
                       role.border->sides[3])) {
    const auto& s = role.border->sides;
    box.border_sides = Sides{.top = s[0], .right = s[1], .bottom = s[2], .left = s[3]};
  }
  box.order = role.order.value_or(0);
  box.isolate = role.isolate;
  box.hidden = role.hidden;
  if (role.pointer_events) box.pointer_events = static_cast<PointerEvents>(*role.pointer_events);
  if (role.position) box.position = static_cast<PositionMode>(*role.position);
  if (role.object_fit) box.object_fit = static_cast<ObjectFit>(*role.object_fit);
  if (role.list_marker) box.list_marker = static_cast<ListMarker>(*role.list_marker);
  box.overflow = role.overflow;
  box.align_self = role.align_self;
  // A BoxStyle equal to the default is not written, so it does not replace one the element already
  // has.
  if (!(box == BoxStyle{})) style.put<61>(std::move(box));

  if (role.states) {
    const SurfaceStates& states = *role.states;
    TransitionSpec built = make_transition("surface.state", MotionDuration{MotionDuration::Token{states.motion}},
                                           EasingValue{EasingValue::Token{states.ease}});
    // A surface such as the card token, with nothing but a selected state, gets the transition but
    // is not made hoverable, focusable or pressable.
    const bool selected_only = !states.hover && !states.focus_visible && !states.active && !states.disabled &&
                               states.selected.has_value();
    if (!selected_only && !is_written_back<85>(style.states())) {
      UiInteractionStyle interaction;
      interaction.hoverable = true;
      interaction.focusable = true;
      interaction.pressable = true;
      style.set_states(Boxed<UiInteractionStyle>(std::move(interaction)));
    }
    // A transition the element already had is its own choice and stays.
    if (!is_written_back<86>(style.transition())) style.put<86>(Boxed<TransitionSpec>(std::move(built)));
  }

  // Weight, tracking and line height from the role take effect only with a text role, as they
  // override that role's theme values.
  if (role.text_role) {
    const std::string role_name(role.text_role->text());
    TextStyle text = theme.text_style(role_name);
    if (role.weight) text.weight = *role.weight;
    if (role.tracking) text.tracking = *role.tracking;
    if (role.line_height) text.line_height = *role.line_height;
    style.set_font_size(text.size);
    style.set_weight(text.weight);
    // Tracking and line height are stored in thousandths: -0.02 becomes -20, which needs the
    // signed rounding, and 1.4 becomes 1400.
    style.put<25>(round_to_i32(text.tracking * 1000.0f));
    style.put<26>(round_to_u32(text.line_height * 1000.0f));
    style.set_theme_role(RoleId::owned(role_name));
    style.put<60>(role.text);
    apply_role_fonts(theme.role_fonts, role_name, style);
  }

  if (!role.effects.empty()) style.set_effects(role.effects);

  auto& kind = element.kind.value;
  const bool takes_layout = std::holds_alternative<ElementKind::Flex>(kind) ||
                            std::holds_alternative<ElementKind::Box>(kind) ||
                            std::holds_alternative<ElementKind::Grid>(kind);
  // Other kinds of element keep their kind and layout, so anything that must apply to them has to
  // be written before this return.
  if (!takes_layout) return;
  if (const auto* flex = std::get_if<RoleLayout::Flex>(&role.layout.value)) {
    style.set_wrap(flex->wrap);
    // An empty template replaces one left from an earlier grid layout.
    style.set_grid_template(Boxed<GridTemplate>{});
    kind = ElementKind::Flex{flex->axis, flex->main, flex->cross};
  } else if (const auto* grid = std::get_if<RoleLayout::Grid>(&role.layout.value)) {
    style.set_grid_template(Boxed<GridTemplate>(grid->grid));
    kind = ElementKind::Grid{};
  }
}

void apply_class_token(Element& element, std::string_view token) {
  const std::string name(parse_role_id(token));
  // The handle is held for the whole call because `found` may point into the theme.
  const ThemeHandle theme = current_theme();
  if (const RoleStyleRef found = theme->lookup_class_token(name)) {
    class_token_style(*found.get(), RoleId::owned(name), element, *theme);
    element.style.update_surface_role(RoleId::owned(name));
  }
  // Reached for unknown tokens too, so the name is passed on even when no style was found.
  element.style.update_surface(name);
}

}  // namespace vesk_ui::theme
