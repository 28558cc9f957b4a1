/*
 * Checks the control skin at two levels. Some tests call `style` directly with a role and a state
 * and read the resulting style. Others build a control or a switch and lay it out with the theme
 * made from the same palette, so that real positions and sizes can be measured. The last test
 * compares roles the skin does not handle with the kit's built-in recipe.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "app/ui/theme/app_theme.h"
#include "app/ui/theme/control_skin.h"
#include "app/ui/widgets/tests/view_fixture.h"
#include "framework/ui/kit/controls.h"
#include "framework/ui/layout/node_signature.h"

namespace murmel_app::ui::theme {
namespace {

using vesk_ui::Element;
using vesk_ui::kit::RecipeState;
using view::Colour;
using view::DARK_PALETTE;
using view::LIGHT_PALETTE;
using widgets::testing::fixed_colour;

// Makes a new skin in the light palette on each call. With the default `sized` of 0, the width and
// height are ignored and text fields take the default size.
std::shared_ptr<const ControlSkin> skin(std::uint32_t sized = 0, float width = 0.0f, float height = 0.0f) {
  return std::make_shared<const ControlSkin>(ControlSkinRecord{sized, width, height, LIGHT_PALETTE});
}

Colour scaled_alpha(Colour colour, float factor) {
  colour.a *= factor;
  return colour;
}

// Runs the whole path from a form field's spec to the laid-out input, so it also shows that the
// kit asks the skin for the input's style.
TEST(ControlSkinTest, ATextFieldUnderASkinWithoutASizeIs245By28WithoutVerticalPadding) {
  vesk_ui::kit::FormFieldSpec spec(vesk_ui::Signal<std::string>(std::string("draft")), vesk_ui::Signal<bool>(false));
  spec.field_id = "note";
  spec.input_id = "note.input";
  spec.placement = vesk_ui::kit::LabelPlacement::None;
  // The skin is handed over in the spec, so no component setup or context is needed here.
  spec.recipe = skin();
  const Element field = vesk_ui::kit::build_form_field(spec);
  widgets::testing::Layout layout(field, std::make_shared<const vesk_ui::theme::Theme>(app_theme(LIGHT_PALETTE)));
  const vesk_ui::LayoutNode& input = layout.node("note.input");
  EXPECT_EQ(input.width(), 245.0f);
  EXPECT_EQ(input.height(), 28.0f);
  const vesk_ui::Style& style = layout.element("note.input").style;
  // The first and third edges are the horizontal ones: a padding of 8 by 0 reads back as 8, 0, 8,
  // 0.
  EXPECT_EQ(style.padding(), (vesk_ui::Edges{8.0f, 0.0f, 8.0f, 0.0f}));
  EXPECT_EQ(style.min_height(), vesk_ui::OptionalFloat(28.0f));
  EXPECT_EQ(style.radius(), 6.0f);
  EXPECT_EQ(style.font_size(), 13.0f);
  EXPECT_EQ(fixed_colour(style.background()), LIGHT_PALETTE.surface);
  EXPECT_EQ(fixed_colour(style.fg()), LIGHT_PALETTE.text);
  // The skin multiplies the hairline's alpha by the same 1.8, so the two factors must change
  // together.
  EXPECT_EQ(fixed_colour(style.border_color()), scaled_alpha(LIGHT_PALETTE.hairline, 1.8f));
}

// Starts from bare elements, so what is read back comes from the skin, except where an element is
// seeded on purpose.
TEST(ControlSkinTest, StylesByRoleAndState) {
  const auto field = [](const ControlSkin& recipe, RecipeState state) {
    return recipe.style(control_role::TEXT_FIELD, state, Element::default_element());
  };
  RecipeState invalid;
  invalid.invalid = true;
  // A height of 132 exceeds the default 28, so the text field role gets the vertical padding of a
  // text area even though the role is not TEXT_AREA.
  const Element sized_area = field(*skin(1, 320.0f, 132.0f), {});
  EXPECT_EQ(sized_area.style.padding(), (vesk_ui::Edges{8.0f, 8.0f, 8.0f, 8.0f})) << "a text area keeps off its edges";
  EXPECT_EQ(sized_area.style.width(), vesk_ui::OptionalFloat(320.0f));
  EXPECT_EQ(sized_area.style.height(), vesk_ui::OptionalFloat(132.0f));
  const Element wrong = field(*skin(), invalid);
  EXPECT_EQ(fixed_colour(wrong.style.border_color()), LIGHT_PALETTE.danger);
  EXPECT_EQ(wrong.style.border_width(), 1.0f);
  EXPECT_EQ(fixed_colour(skin()->style(control_role::TEXT_AREA, invalid, Element::default_element()).style.border_color()),
            LIGHT_PALETTE.danger);

  // The four combinations of the two flags. An empty `background` means that the item must end up
  // without one.
  struct ItemCase {
    const char* what;
    bool active;
    bool highlighted;
    std::optional<Colour> background;
    Colour text;
  };
  const ItemCase items[] = {
      {"second flag", false, true, LIGHT_PALETTE.accent, LIGHT_PALETTE.on_accent},
      {"both flags", true, true, LIGHT_PALETTE.accent, LIGHT_PALETTE.on_accent},
      {"first flag", true, false, LIGHT_PALETTE.fill_hover, LIGHT_PALETTE.text},
      {"neither", false, false, std::nullopt, LIGHT_PALETTE.text},
  };
  for (const ItemCase& c : items) {
    RecipeState state;
    state.active = c.active;
    state.highlighted = c.highlighted;
    // The red background gives the skin something to remove. On an element without one, the
    // "neither" case would pass even if the skin never cleared it.
    Element seeded = Element::background_rgba(Element::default_element(), 1.0f, 0.0f, 0.0f, 1.0f);
    const Element item = skin()->style(control_role::MENU_ITEM, state, std::move(seeded));
    if (c.background) {
      EXPECT_EQ(fixed_colour(item.style.background()), *c.background) << c.what;
    } else {
      EXPECT_FALSE(item.style.background().is_set()) << c.what;
    }
    EXPECT_EQ(fixed_colour(item.style.fg()), c.text) << c.what;
    EXPECT_EQ(item.style.height(), vesk_ui::OptionalFloat(28.0f)) << c.what;
    EXPECT_EQ(item.style.padding(), (vesk_ui::Edges{8.0f, 0.0f, 8.0f, 0.0f})) << c.what;
  }

  RecipeState on;
  on.active = true;
  const Element segment = skin()->style(control_role::SEGMENT, on, Element::default_element());
  EXPECT_EQ(fixed_colour(segment.style.background()), LIGHT_PALETTE.surface);
  EXPECT_EQ(segment.style.prop_30(), 1.0f);
  // A default state is inactive, so the segment returns before the surface colour is applied.
  EXPECT_FALSE(skin()->style(control_role::SEGMENT, {}, Element::default_element()).style.background().is_set());
  EXPECT_EQ(fixed_colour(skin()->style(control_role::SEGMENT_LABEL, {}, Element::default_element()).style.fg()),
            LIGHT_PALETTE.text_muted);
  const Element menu = skin()->style(control_role::MENU, {}, Element::default_element());
  EXPECT_EQ(menu.style.z_index(), 20);
  EXPECT_EQ(menu.style.prop_30(), 3.0f);
  EXPECT_EQ(menu.style.padding(), (vesk_ui::Edges{4.0f, 4.0f, 4.0f, 4.0f}));
  EXPECT_EQ(skin()->style(control_role::STACK, {}, Element::default_element()).style.gap(), 20.0f);
  const Element label = skin()->style(control_role::FIELD_LABEL, {}, Element::text_element("Name"));
  // The line limit is stored in the text kind, so the label has to be a text element. With another
  // kind, `std::get` would throw.
  EXPECT_EQ(std::get<vesk_ui::ElementKind::Text>(label.kind.value).max_lines, 1u);
  EXPECT_EQ(label.style.width(), vesk_ui::OptionalFloat(144.0f));
}

// Uses the dark palette, unlike the tests above, and looks at the switch first as an element and
// then as a layout.
TEST(ControlSkinTest, ASwitchTrackIsAccentWithTheKnobAtTheEndWhenOnAndFillAtTheStartWhenOff) {
  struct Case {
    bool on;
    Colour track;
    vesk_ui::Justify knob_side;
  };
  for (const Case& c : {Case{true, DARK_PALETTE.accent, vesk_ui::Justify::End},
                        Case{false, DARK_PALETTE.fill, vesk_ui::Justify::Start}}) {
    const ControlSkin dark_skin(ControlSkinRecord{0, 0.0f, 0.0f, DARK_PALETTE});
    RecipeState state;
    state.active = c.on;
    const Element track = dark_skin.switch_visual("sounds.thumb", state);
    EXPECT_EQ(track.name_text(), "sounds.thumb");
    const auto* flex = std::get_if<vesk_ui::ElementKind::Flex>(&track.kind.value);
    // Stops the test here when the track is not a flex row, since the next check dereferences the
    // pointer.
    ASSERT_NE(flex, nullptr);
    EXPECT_EQ(flex->main, c.knob_side) << c.on;
    EXPECT_EQ(fixed_colour(track.style.background()), c.track) << c.on;
    EXPECT_EQ(track.style.width(), vesk_ui::OptionalFloat(38.0f));
    EXPECT_EQ(track.style.height(), vesk_ui::OptionalFloat(22.0f));
    // The count must hold before the first child is read. It also shows that the kit's own switch
    // content has been replaced.
    ASSERT_EQ(track.children.size(), 1u);
    const Element& knob = track.children[0];
    EXPECT_EQ(fixed_colour(knob.style.background()), (Colour{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(knob.style.width(), vesk_ui::OptionalFloat(18.0f));
    EXPECT_EQ(knob.style.prop_30(), 1.0f);

    // Laid out, the knob sits 2 points in from the track's start or end.
    widgets::testing::Layout layout(track, std::make_shared<const vesk_ui::theme::Theme>(app_theme(DARK_PALETTE)));
    const vesk_ui::LayoutNode& laid_track = layout.node("sounds.thumb");
    const vesk_ui::LayoutNode& laid_knob = layout.node("sounds.thumb.knob");
    // Measures the gap on the side where the knob should rest. In a 38 point track the knob spans
    // 18 to 36 when on and 2 to 20 when off, so both gaps are 2.
    EXPECT_EQ(c.on ? laid_track.x1 - laid_knob.x1 : laid_knob.x0 - laid_track.x0, 2.0f) << c.on;
  }
}

// None of these four numbers appears in `control_role`. A role that gains a case in the skin has
// to leave this list.
TEST(ControlSkinTest, ARoleOutsideTheTableGetsTheKitsBuiltInStyleUnchanged) {
  const vesk_ui::kit::BuiltInRecipe built_in;
  RecipeState state;
  // A state other than the default shows that the skin passes it on to the built-in recipe.
  state.disabled = true;
  for (const std::uint8_t role : {std::uint8_t{0}, std::uint8_t{9}, std::uint8_t{33}, std::uint8_t{65}}) {
    // Each recipe gets an element of its own with the same name, so the signatures can differ only
    // through styling.
    const Element ours = skin()->style(role, state, Element::with_name("x"));
    const Element kits = built_in.style(role, state, Element::with_name("x"));
    EXPECT_EQ(vesk_ui::style_signature_text(ours), vesk_ui::style_signature_text(kits)) << int{role};
  }
}

}  // namespace
}  // namespace murmel_app::ui::theme
