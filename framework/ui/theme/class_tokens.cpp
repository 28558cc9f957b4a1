/*
 * Turns a class token name into a RoleStyle, using a constant table with one compact row for each
 * built-in token. Lookup tries the theme's own role styles first and hands back a pointer into
 * them; failing that, it trims the name, scans the table and builds a fresh style from the
 * matching row. Rows hold symbolic colours, steps and flag bits, so one row gives different styles
 * under different themes. The table is also indexed by KitRole, so enum and rows must keep the
 * same order. Extents are resolved here too, against the theme's viewport.
 */
#include "framework/ui/theme/class_tokens.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "framework/base/white_space.h"

namespace vesk_ui::theme {
namespace {

// None leaves the style's layout on its empty alternative, and class_token_style then keeps the
// element's own kind.
enum class Lay : std::uint8_t { None, Row, Column };
// None and Zero both measure 0 in step_value, but as a gap None leaves the property unset while
// Zero would write 0.
enum class Step : std::uint8_t { None, Zero, Xs, Sm, Md, Lg };
// None leaves padding unset, so the element's own padding survives; btn-link instead pairs All
// with Step::Zero, which writes an explicit 0 on four sides.
enum class Pad : std::uint8_t { None, HV, All };
enum class Radius : std::uint8_t { None, Pill, Sm, Md, Lg };
// Independent bits that build_row tests one by one, so a row can combine them: popover_extra is 1
// | 8 = 9. Where two bits write the same field, the one tested later wins.
enum Extra : std::uint16_t {
  kNone = 0,
  kOutline = 1 << 0,
  kButton = 1 << 1,
  kSelected = 1 << 2,
  kElevationE2 = 1 << 3,
  kElevationE3 = 1 << 4,
  kMinHeightControl = 1 << 5,
  kMinHeightOne = 1 << 6,
  kMinWidthOne = 1 << 7,
  kFullWidth = 1 << 8,
  kWeight600 = 1 << 9,
};

struct TokenRow {
  // Compared exactly, and the first match ends the scan, so a duplicate name further down would
  // never be found by built_in_token.
  std::string_view name;
  // Without a value build_row writes a fully transparent fill, because RoleStyle::fill is not
  // optional.
  std::optional<ColorRole> fill;
  ColorRole fg;
  Lay layout;
  Step gap;
  Pad pad;
  Step first;   // horizontal, or all sides
  Step second;  // vertical
  Radius radius;
  std::string_view text_role;  // empty: none
  std::uint16_t extra;
};

using C = ColorRole;
constexpr auto none = std::nullopt;
constexpr std::uint16_t field_extra = kOutline;
constexpr std::uint16_t popover_extra = kOutline | kElevationE2;
constexpr std::uint16_t button_extra = kButton | kMinHeightControl;

// Indexed by KitRole.
constexpr TokenRow token_rows[kit_role_count] = {
    {"btn-primary", C::Primary, C::OnPrimary, Lay::Row, Step::None, Pad::HV, Step::Md, Step::Sm, Radius::Pill, "button", button_extra},
    {"btn-secondary", C::Secondary, C::OnSecondary, Lay::Row, Step::None, Pad::HV, Step::Md, Step::Sm, Radius::Pill, "button", button_extra},
    {"btn-ghost", none, C::OnSurface, Lay::Row, Step::None, Pad::HV, Step::Md, Step::Sm, Radius::Pill, "button", button_extra},
    {"btn-destructive", C::Danger, C::OnDanger, Lay::Row, Step::None, Pad::HV, Step::Md, Step::Sm, Radius::Pill, "button", button_extra},
    {"btn-outline", none, C::OnSurface, Lay::Row, Step::None, Pad::HV, Step::Md, Step::Sm, Radius::Pill, "button", button_extra},
    {"btn-link", none, C::Primary, Lay::Row, Step::None, Pad::All, Step::Zero, Step::None, Radius::None, "button", button_extra},
    {"nav-link", none, C::OnSurface, Lay::Row, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::None, "label", kNone},
    {"nav-link-active", none, C::Primary, Lay::Row, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::None, "label", kNone},
    {"panel", C::Surface, C::OnSurface, Lay::Column, Step::Sm, Pad::HV, Step::Lg, Step::Md, Radius::Lg, "", kOutline},
    {"card", C::Surface, C::OnSurface, Lay::Column, Step::Sm, Pad::All, Step::Md, Step::None, Radius::Lg, "", kOutline | kSelected},
    {"chip", C::Secondary, C::OnSurface, Lay::Row, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Pill, "caption", kSelected},
    {"field", C::Muted, C::OnSurface, Lay::None, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Sm, "body", field_extra},
    {"field-error", C::Danger, C::OnDanger, Lay::None, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Sm, "label", kNone},
    {"dialog", C::Surface, C::OnSurface, Lay::Column, Step::Md, Pad::All, Step::Lg, Step::None, Radius::Lg, "", kOutline | kElevationE3},
    {"sheet", C::Surface, C::OnSurface, Lay::Column, Step::Md, Pad::All, Step::Lg, Step::None, Radius::Lg, "", kOutline | kElevationE3},
    {"popover", C::Popover, C::OnPopover, Lay::Column, Step::Xs, Pad::All, Step::Sm, Step::None, Radius::Md, "", popover_extra},
    {"menu", C::Popover, C::OnPopover, Lay::Column, Step::Xs, Pad::All, Step::Sm, Step::None, Radius::Md, "", popover_extra},
    {"menu-item", C::Muted, C::OnPopover, Lay::None, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::None, "label", kSelected},
    {"command", C::Popover, C::OnPopover, Lay::Column, Step::Xs, Pad::All, Step::Sm, Step::None, Radius::Md, "", popover_extra},
    {"banner", C::Danger, C::OnDanger, Lay::None, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Sm, "label", kNone},
    {"metric", C::Accent, C::OnAccent, Lay::Column, Step::Xs, Pad::All, Step::Md, Step::None, Radius::Md, "", kOutline},
    {"list-item", C::Muted, C::OnSurface, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::None, "body", kSelected},
    {"tab", C::Secondary, C::OnSurface, Lay::Row, Step::None, Pad::HV, Step::Md, Step::Sm, Radius::None, "label", kSelected},
    {"tab-active", none, C::Primary, Lay::Row, Step::None, Pad::HV, Step::Md, Step::Sm, Radius::None, "label", kSelected},
    {"toast", C::Surface, C::OnSurface, Lay::None, Step::None, Pad::HV, Step::Md, Step::Sm, Radius::Md, "label", kOutline | kElevationE2},
    {"tooltip", C::Popover, C::OnSurface, Lay::Column, Step::Xs, Pad::All, Step::Sm, Step::None, Radius::Md, "", popover_extra},
    {"divider", C::Outline, C::OnSurface, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::None, "", kMinHeightOne},
    {"separator", C::Outline, C::OnSurface, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::None, "", kMinHeightOne | kMinWidthOne},
    {"checkbox", C::Muted, C::OnSurface, Lay::None, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Sm, "body", field_extra},
    {"switch", C::Muted, C::OnSurface, Lay::None, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Sm, "body", field_extra},
    {"badge", C::Accent, C::OnAccent, Lay::Row, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Pill, "caption", kNone},
    {"badge-secondary", C::Secondary, C::OnSecondary, Lay::Row, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Pill, "caption", kNone},
    {"badge-outline", none, C::OnSurface, Lay::Row, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Pill, "caption", kNone},
    {"badge-destructive", C::Danger, C::OnDanger, Lay::Row, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Pill, "caption", kNone},
    {"avatar", C::Accent, C::OnAccent, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::Pill, "", kNone},
    {"skeleton", C::Muted, C::OnSurface, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::Sm, "", kNone},
    {"table", C::Surface, C::OnSurface, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::None, "label", kFullWidth},
    {"table-header", C::SurfaceHigh, C::OnSurface, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::None, "label", kWeight600},
    {"table-row", C::Muted, C::OnSurface, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::None, "", kOutline},
    {"code-block", C::SurfaceHigh, C::OnSurface, Lay::None, Step::None, Pad::All, Step::Md, Step::None, Radius::Md, "", kNone},
    {"sidebar", C::Sidebar, C::OnSidebar, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::None, "", kNone},
    {"sidebar-item", none, C::OnSidebar, Lay::Row, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::None, "label", kNone},
    {"sidebar-item-active", none, C::Primary, Lay::Row, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::None, "label", kSelected},
    {"breadcrumb", none, C::OnSurface, Lay::None, Step::None, Pad::None, Step::None, Step::None, Radius::None, "label", kNone},
    {"select", C::Muted, C::OnSurface, Lay::None, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Sm, "body", field_extra},
    {"input", C::Muted, C::OnSurface, Lay::None, Step::None, Pad::HV, Step::Sm, Step::Xs, Radius::Sm, "body", field_extra},
};

float step_value(const Theme& theme, Step step) {
  switch (step) {
    case Step::Xs: return theme.space_xs;
    case Step::Sm: return theme.space_sm;
    case Step::Md: return theme.space_md;
    case Step::Lg: return theme.space_lg;
    case Step::None:
    case Step::Zero: break;
  }
  return 0.0f;
}

// States for the kButton rows: a pressed surface is scaled to 97%, so a width of 100 shows as 97.
// Because `active` is set, class_token_style does not take these states for a selected-only
// surface and can give the element its interaction style.
SurfaceStates button_states() {
  SurfaceStates states;
  SurfaceState pressed;
  pressed.scale = 0.97f;
  states.active = pressed;
  states.source = StateSource{StateSource::SelfNode{}};
  states.motion = DurationToken::Fast;
  states.ease = EasingToken::Standard;
  // This is (2π)², about 39.48, the stiffness at which an undamped unit mass swings once per unit
  // of time.
  const float stiffness = 4.0f * std::numbers::pi_v<float> * std::numbers::pi_v<float>;
  // Letting go has its own motion, a spring over the normal duration, in place of the fast
  // standard curve set above.
  states.release = StateMotion{MotionDuration{MotionDuration::Token{DurationToken::Normal}},
                               EasingValue{EasingValue::Curve{MotionCurve{MotionCurve::Spring{
                                   SpringParams{stiffness, 8.16814f, 1.0f}}}}}};
  return states;
}

Srgba srgba(const Rgba& c) { return Srgba{c[0], c[1], c[2], c[3]}; }

// Writes an optional field only when the row asks for it; class_token_style skips most unset
// fields, so those keep the element's values. Fill and text colour are set for every row.
RoleStyle build_row(const Theme& theme, const TokenRow& row) {
  RoleStyle style;
  style.fill = row.fill ? theme.color(*row.fill) : Rgba{0.0f, 0.0f, 0.0f, 0.0f};
  style.fg = theme.color(row.fg);
  if (row.layout == Lay::Row) {
    style.layout.value = RoleLayout::Flex{Axis::Horizontal, false, Justify::Center, AlignItems::Center};
  } else if (row.layout == Lay::Column) {
    style.layout.value = RoleLayout::Flex{Axis::Vertical, false, Justify::Start, AlignItems::Stretch};
  }
  if (row.gap != Step::None) style.gap = ThemeLength::px(step_value(theme, row.gap));
  // All reads only `first`; `second` stays None in those rows.
  if (row.pad == Pad::All) {
    const ThemeLength all = ThemeLength::px(step_value(theme, row.first));
    style.padding = std::array<ThemeLength, 4>{all, all, all, all};
  } else if (row.pad == Pad::HV) {
    const ThemeLength h = ThemeLength::px(step_value(theme, row.first));
    const ThemeLength v = ThemeLength::px(step_value(theme, row.second));
    // The order is top, right, bottom, left. For btn-primary (Md, Sm) with space_md 16 and
    // space_sm 8 this gives {8, 16, 8, 16}.
    style.padding = std::array<ThemeLength, 4>{v, h, v, h};
  }
  switch (row.radius) {
    case Radius::Pill: style.radius = 999.0f; break;
    case Radius::Sm: style.radius = theme.radius_sm; break;
    case Radius::Md: style.radius = theme.radius_md; break;
    case Radius::Lg: style.radius = theme.radius_lg; break;
    case Radius::None: break;
  }
  // The borrowed id is sound because the table's role names are string literals, which live as
  // long as the program. An empty name leaves the role unset, and class_token_style then applies
  // no text properties.
  if (!row.text_role.empty()) style.text_role = RoleId::borrowed(row.text_role);
  if (row.extra & kOutline) style.border = RoleBorder{{true, true, true, true}, 1.0f, theme.color(ColorRole::Outline)};
  if (row.extra & kElevationE2) style.elevation = Elevation::E2;
  if (row.extra & kElevationE3) style.elevation = Elevation::E3;
  if (row.extra & kMinHeightControl) style.min_height = ExtentSpec{ExtentSpec::Length{ThemeLength::px(theme.control_height)}};
  if (row.extra & kMinHeightOne) style.min_height = ExtentSpec{ExtentSpec::Length{ThemeLength::px(1.0f)}};
  if (row.extra & kMinWidthOne) style.min_width = ThemeLength::px(1.0f);
  // Fractions are in percent, so the full width is 100 and not 1.
  if (row.extra & kFullWidth) style.width = ExtentSpec{ExtentSpec::Fraction{100.0f}};
  if (row.extra & kWeight600) style.weight = std::uint16_t{600};
  if (row.extra & kButton) style.states = button_states();
  // Must come after the kButton step, since it adds to states already built and would otherwise be
  // overwritten by them. The source and motion defaults are filled in only when there were no
  // states, so a button's own timing would be kept.
  if (row.extra & kSelected) {
    SurfaceStates states = style.states.value_or(SurfaceStates{});
    if (!style.states) {
      states.source = StateSource{StateSource::SelfNode{}};
      states.motion = DurationToken::Fast;
      states.ease = EasingToken::Standard;
    }
    SurfaceState selected;
    // These are colour values taken from this theme now, unlike the fill and text colour, which
    // class_token_style stores as references by token name.
    selected.fill = srgba(theme.color(ColorRole::Primary));
    selected.fg = srgba(theme.color(ColorRole::OnPrimary));
    selected.border_color = srgba(theme.color(ColorRole::Primary));
    states.selected = selected;
    style.states = states;
  }
  return style;
}

}  // namespace

// The flag in the result tells the caller how to read the number: true for a percentage of the
// available extent, false for points.
ResolvedExtent Theme::resolve_extent(const ExtentSpec& extent) const {
  if (const auto* fraction = std::get_if<ExtentSpec::Fraction>(&extent.value)) return {true, fraction->percent};
  if (const auto* length = std::get_if<ExtentSpec::Length>(&extent.value)) {
    return {false, resolve_length(length->length)};
  }
  // Viewport percentages are taken of the height: with a height of 800, 50 percent gives 400
  // points.
  const float height = viewport[1];
  if (const auto* percent = std::get_if<ExtentSpec::ViewportPercent>(&extent.value)) {
    return {false, height * percent->percent / 100.0f};
  }
  const auto& both = std::get<ExtentSpec::LengthAndViewport>(extent.value);
  const float from_length = resolve_length(both.length);
  const float from_viewport = height * both.percent / 100.0f;
  // std::min returns its first argument when the comparison is false, so a NaN length would win
  // without this test. A NaN from the viewport side needs no test, as std::min then keeps the
  // length. With both valid, 600 points against 80 percent of 700 gives 560.
  if (std::isnan(from_length)) return {false, from_viewport};
  return {false, std::min(from_length, from_viewport)};
}

// Reads the row at the enumerator's position, so a token added to the enum or the table alone
// would shift the names after it. `role` must be one of the enumerators.
std::string_view kit_role_name(KitRole role) { return token_rows[static_cast<std::size_t>(role)].name; }

// The match is exact, so the caller has to trim the name first, as lookup_class_token does.
std::optional<RoleStyle> built_in_token(const Theme& theme, std::string_view trimmed_name) {
  for (const TokenRow& row : token_rows) {
    if (row.name == trimmed_name) return build_row(theme, row);
  }
  return std::nullopt;
}

// The theme's own styles are searched with the name as given; only the built-in search trims it. A
// theme style under a built-in name therefore hides the built-in one.
RoleStyleRef Theme::lookup_class_token(std::string_view name) const {
  const auto own = role_styles.find(std::string(name));
  // This result points into role_styles, so it is valid only while the theme and that entry live;
  // a built-in result owns its style.
  if (own != role_styles.end()) return RoleStyleRef{&own->second};
  if (auto built = built_in_token(*this, vesk::trim_white_space(name))) return RoleStyleRef{std::move(*built)};
  return RoleStyleRef{};
}

}  // namespace vesk_ui::theme
