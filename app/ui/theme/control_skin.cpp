/*
 * Restyles kit elements by role: a switch over the role number picks a helper, which takes the
 * element by value, changes its style and hands it back. Colours come from the palette stored in
 * the skin's record, while most sizes are fixed here. Roles without a case go to the built-in
 * recipe. Providing the skin puts it in the component context, where the kit's controls find it.
 */
#include "app/ui/theme/control_skin.h"

#include <memory>
#include <utility>
#include <variant>

#include "app/ui/view/style_operations.h"
#include "framework/ui/component/setup_primitives.h"
#include "framework/ui/element/style_builders.h"

namespace murmel_app::ui::theme {
namespace {

using vesk_ui::Element;
using vesk_ui::kit::RecipeState;
using view::Colour;

constexpr float ROUND = 999.0f;  // a radius that rounds both ends fully
constexpr Colour WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// The skin's size is the control's own: without its theme role the host's type scale leaves it.
Element font(Element element, float size, const Colour& colour) {
  element.style.set_font_size(size);
  element.style.set_theme_role(std::nullopt);
  element.style.set_fg(vesk_ui::ColorValue::fixed(colour));
  return element;
}

Element sized(Element element, float width, float height) {
  return Element::height(Element::width(std::move(element), width), height);
}

// Rebuilds the element as a row holding one knob. With 2 points of padding at each side, the 18
// point knob has 38 - 2 - 2 - 18 = 16 points of travel. Centring leaves (22 - 18) / 2 = 2 points
// above and below it, so the gap is the same all round.
Element switch_track(Element element, bool on, const view::WindowPalette& palette) {
  // The knob's name comes from the track's, so it must be read before the track is moved from
  // below: "sounds.thumb" gives "sounds.thumb.knob".
  Element knob = Element::with_name(std::string(element.name_text()) + ".knob");
  knob = Element::radius(sized(std::move(knob), 18.0f, 18.0f), ROUND);
  knob = Element::prop_30(view::background(std::move(knob), WHITE), 1.0f);

  // The knob's place is the track's main alignment, so on and off differ only in that.
  element.kind = vesk_ui::ElementKind{vesk_ui::ElementKind::Flex{
      vesk_ui::Axis::Horizontal, on ? vesk_ui::Justify::End : vesk_ui::Justify::Start, vesk_ui::AlignItems::Center}};
  // Children the element arrived with are dropped, which leaves the knob as the sole child.
  element.children.clear();
  element.children.push_back(std::move(knob));
  element = Element::radius(sized(std::move(element), 38.0f, 22.0f), ROUND);
  element = view::padding(std::move(element), 2.0f, 0.0f);
  return view::background(std::move(element), on ? palette.accent : palette.fill);
}

// Width and height are taken from the record together or not at all. The comparison with the
// default height is strict: a field of 28 points gets no vertical padding, one of 132 gets 8
// points at top and bottom.
Element text_field(Element element, const RecipeState& state, const ControlSkinRecord& record) {
  const view::WindowPalette& palette = record.palette;
  const float width = record.sized != 0 ? record.width : DEFAULT_FIELD_WIDTH;
  const float height = record.sized != 0 ? record.height : DEFAULT_FIELD_HEIGHT;
  element = Element::min_height(sized(std::move(element), width, height), height);
  element = Element::radius(view::background(std::move(element), palette.surface), 6.0f);
  element = font(std::move(element), 13.0f, palette.text);
  // A taller field is a text area: its lines keep off the top and bottom edges.
  element = view::padding(std::move(element), 8.0f, height > DEFAULT_FIELD_HEIGHT ? 8.0f : 0.0f);
  // Strengthens a copy, so the palette's hairline stays as it is for other controls. An alpha of
  // 0.1 becomes 0.18, and alphas up to about 0.55 stay within one.
  Colour edge = palette.hairline;
  edge.a *= 1.8f;
  return view::border(std::move(element), state.invalid ? palette.danger : edge);
}

Element quiet_button(Element element, const view::WindowPalette& palette) {
  element = view::padding(font(std::move(element), 13.0f, palette.text), 12.0f, 0.0f);
  element = Element::radius(Element::height(std::move(element), 28.0f), 6.0f);
  return view::background(std::move(element), palette.fill);
}

// Shared by menus and popups. The z-index of 20 puts the surface above siblings with a lower one.
Element raised_surface(Element element, const view::WindowPalette& palette) {
  element = Element::radius(view::background(std::move(element), palette.surface), 6.0f);
  element = view::padding(view::border(std::move(element), palette.hairline), 4.0f, 4.0f);
  return Element::z_index(Element::prop_30(std::move(element), 3.0f), 20);
}

// Highlighted is tested before active, so an item with both flags gets the accent colours.
Element menu_item(Element element, const RecipeState& state, const view::WindowPalette& palette) {
  element = view::padding(std::move(element), 8.0f, 0.0f);
  element = Element::radius(Element::height(std::move(element), 28.0f), 4.0f);
  if (state.highlighted) return font(view::background(std::move(element), palette.accent), 13.0f, palette.on_accent);
  if (state.active) return font(view::background(std::move(element), palette.fill_hover), 13.0f, palette.text);
  // An unset colour removes a background the element came with. Without this, a plain item would
  // keep it.
  element.style.set_background(vesk_ui::ColorValue{});
  return font(std::move(element), 13.0f, palette.text);
}

}  // namespace

// Each case returns, so the element is moved from once on whichever path runs. The state matters
// to switches, segments, fields and menu items, and it is passed on for the built-in roles.
Element ControlSkin::style(std::uint8_t role, const RecipeState& state, Element element) const {
  const view::WindowPalette& palette = record_.palette;
  switch (role) {
    case control_role::SWITCH: return switch_track(std::move(element), state.active, palette);
    case control_role::SEGMENT_GROUP:
      // The group's 28 points less 2 of padding at top and bottom leave 24, which is the height of
      // a segment.
      element = Element::radius(Element::height(view::gap(std::move(element), 2.0f), 28.0f), 6.0f);
      return view::padding(view::background(std::move(element), palette.fill), 2.0f, 2.0f);
    case control_role::SEGMENT:
      element = Element::flex_one(view::padding(std::move(element), 6.0f, 0.0f));
      element = Element::radius(Element::height(std::move(element), 24.0f), 4.0f);
      // An unselected segment gets its size but no background or border of its own, so the group's
      // fill can show behind it.
      if (!state.active) return element;
      element = Element::prop_30(view::background(std::move(element), palette.surface), 1.0f);
      return view::border(std::move(element), palette.hairline);
    case control_role::SEGMENT_LABEL:
      return font(std::move(element), 13.0f, state.active ? palette.text : palette.text_muted);
    case control_role::TEXT_FIELD:
    // Both roles share one path. What sets a text area apart is its height, not its role.
    case control_role::TEXT_AREA: return text_field(std::move(element), state, record_);
    case control_role::FIELD_ERROR: return view::text_style(std::move(element), view::CAPTION_TEXT, palette.danger);
    case control_role::FIELD_LABEL:
      element = view::text_style(std::move(element), view::BODY_TEXT, palette.text);
      return view::one_line(Element::width(std::move(element), 144.0f));
    case control_role::SELECT:
    case control_role::MENU_BUTTON:
    case control_role::PICKER_BUTTON: return quiet_button(std::move(element), palette);
    case control_role::MENU:
    case control_role::POPUP: return raised_surface(std::move(element), palette);
    case control_role::MENU_ITEM: return menu_item(std::move(element), state, palette);
    case control_role::HINT: return view::text_style(std::move(element), view::CAPTION_TEXT, palette.text_muted);
    case control_role::DESCRIPTION: return view::text_style(std::move(element), view::BODY_TEXT, palette.text_muted);
    case control_role::STACK: return view::gap(std::move(element), 20.0f);
    default: return built_in_.style(role, state, std::move(element));
  }
}

// Goes through `style`, so a switch built here and one styled by role look the same. The kit's
// switch supplies the name, and the track then replaces its kind and children.
Element ControlSkin::switch_visual(std::string name, const RecipeState& state) const {
  return style(control_role::SWITCH, state, vesk_ui::build_switch(name, state.active));
}

// The caller gets the same object that the context holds. The skin is const and owns its record,
// so a change of palette needs a newly provided skin.
vesk_ui::kit::SharedRecipe provide_control_skin(ControlSkinRecord record) {
  vesk_ui::kit::SharedRecipe skin = std::make_shared<const ControlSkin>(std::move(record));
  vesk_ui::provide_context(std::make_shared<const vesk_ui::kit::RecipeContextValue>(skin));
  return skin;
}

}  // namespace murmel_app::ui::theme
