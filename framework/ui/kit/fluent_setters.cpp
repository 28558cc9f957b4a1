// The kit's fluent setters. Each takes the element by value and gives it back, so a view reads as
// one chain; a whole property is written only when its value changes, so rebuilding a view with the
// same values keeps sharing its style blocks.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "framework/ui/element/element.h"
#include "framework/ui/kit/theme_spacing.h"
#include "framework/ui/style/same_bits.h"
#include "framework/ui/text_editor/editor_config.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace kit {

// An index past 3 is clamped, so 7 gives space_lg just as 3 does and no index is out of range.
float spacing(const theme::Theme& theme, std::size_t index) {
  switch (std::min<std::size_t>(index, 3)) {
    case 0: return theme.space_xs;
    case 1: return theme.space_sm;
    case 2: return theme.space_md;
    default: return theme.space_lg;
  }
}

}  // namespace kit
namespace {

// Whether `a` is set, to `b` bit for bit.
bool holds_same_bits(const OptionalFloat& a, float b) { return a && same_bits(*a, b); }

// The theme is read when the setter runs and only the resulting number goes into the style, so an
// element built earlier keeps its old spacing until it is built again.
float current_spacing(std::size_t index) { return kit::spacing(*theme::current_theme(), index); }

// Without a role the result is a default ColorValue, so passing nullopt to a colour setter
// replaces a colour set earlier.
ColorValue role_color(std::optional<ColorRole> role) { return role ? ColorValue::token(*role) : ColorValue{}; }

}  // namespace

Element Element::flex_one(Element element) {
  if (!same_bits(element.style.flex(), 1.0f)) element.style.set_flex_one();
  return element;
}

Element Element::gap_token(Element element, std::size_t index) {
  const float gap = current_spacing(index);
  const Boxed<GridTemplate>& grid = element.style.grid_template();
  // A grid template whose row and column gaps are both zero takes the gap itself. With a gap of
  // its own in either direction the template stays as it is, and the style's general gap is set
  // instead.
  if (grid.has_value() && grid->row_gap == 0.0f && grid->column_gap == 0.0f) {
    // The template is reached through a const reference, so a copy is changed and put in its
    // place.
    GridTemplate spaced = *grid;
    spaced.row_gap = gap;
    spaced.column_gap = gap;
    element.style.set_grid_template(Boxed<GridTemplate>(std::move(spaced)));
    return element;
  }
  if (!same_bits(element.style.gap(), gap)) element.style.set_gap(gap);
  return element;
}

Element Element::min_height(Element element, float value) {
  // An unset minimum height differs from every value, so a request for 0 is still written the
  // first time.
  if (!holds_same_bits(element.style.min_height(), value)) element.style.set_min_height(value);
  return element;
}

Element Element::padding_token(Element element, std::size_t index) {
  const float pad = current_spacing(index);
  element.style.update_padding(Edges{pad, pad, pad, pad});
  return element;
}

Element Element::z_index(Element element, std::int16_t value) {
  if (element.style.z_index() != value) element.style.set_z_index(value);
  return element;
}

Element Element::fg_role(Element element, std::optional<ColorRole> role) {
  ColorValue color = role_color(role);
  if (element.style.fg() != color) element.style.set_fg(std::move(color));
  return element;
}

Element Element::radius(Element element, float value) {
  if (!same_bits(element.style.radius(), value)) element.style.set_radius(value);
  return element;
}

Element Element::border(Element element, std::optional<ColorRole> role, float width) {
  // Colour and width are compared separately: going from width 1 to 2 with the same role writes
  // the width alone.
  ColorValue color = role_color(role);
  if (element.style.border_color() != color) element.style.set_border_color(std::move(color));
  if (!same_bits(element.style.border_width(), width)) element.style.set_border_width(width);
  return element;
}

Element Element::opacity(Element element, float value) {
  // NaN has to be caught before the clamp, because std::clamp compares with < and would hand NaN
  // through. Other values end up in 0..1, so 1.5 becomes 1.
  if (std::isnan(value)) return element;
  element.style.update_opacity(std::clamp(value, 0.0f, 1.0f));
  return element;
}

Element Element::orientation(Element element, std::optional<Axis> orientation) {
  element.style.a11y_state_mut().orientation = orientation;
  return element;
}

Element Element::roving(Element element, std::optional<Axis> orientation) {
  element.style.focus_mut().roving = RovingFocus{orientation, true};
  return element;
}

Element Element::tab_index(Element element, std::optional<std::int32_t> index) {
  element.style.focus_mut().tab_index = index;
  return element;
}

Element Element::has_popup_menu(Element element) {
  element.style.a11y_state_mut().has_popup = PopupKind::Menu;
  return element;
}

Element Element::checked(Element element, std::optional<CheckedState> state) {
  element.style.a11y_state_mut().checked = state;
  return element;
}

Element Element::disabled(Element element, bool disabled) {
  Boxed<UiInteractionStyle>& states = element.style.states_mut();
  // The interaction record may be absent and must exist before it is dereferenced. It is created
  // for disabled == false as well.
  if (!states.has_value()) states = Boxed<UiInteractionStyle>(UiInteractionStyle{});
  states->disabled = disabled;
  return element;
}

Element Element::input_type(Element element, InputType type) {
  // Secure editor rules override the requested type: asking for Text on such an element stores
  // Password. The rules are read at this moment, so they must already be on the element when this
  // is called.
  const bool secure = element.editor_rules() && element.editor_rules()->secure;
  Boxed<InputSpec>& input = element.style.text_input_mut();
  // Only a missing record is created; an existing one keeps its other fields and has just its type
  // replaced.
  if (!input.has_value()) input = Boxed<InputSpec>(InputSpec{});
  input->input_type = static_cast<std::uint8_t>(secure ? InputType::Password : type);
  return element;
}

Element Element::margin(Element element, Edges margin) {
  if (!same_bits(element.style.margin(), margin)) element.style.set_margin(margin);
  return element;
}

Element Element::wrap(Element element) {
  element.style.ensure_wrap();
  return element;
}

Element Element::spacer() {
  // The spacer has an empty name and a flex of 1, so it takes up free space between its siblings.
  return flex_one(new_element(ElementKind{ElementKind::Spacer{}}, std::string()));
}

}  // namespace vesk_ui
