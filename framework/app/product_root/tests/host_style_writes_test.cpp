/*
 * Checks the values the host writes into element styles before layout (root direction and fluid
 * type sizes) and the per-element state that drives hover, pressed, focus and disabled looks.
 * Style tests compare identity() before and after a call to tell a real write from a skipped one.
 * State tests either call advance_surface_state on one hand-built value or run a whole tree
 * through walk, feeding the map from one pass into the next as the previous frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/app/product_root/host_style_writes.h"
#include "framework/app/product_root/surface_state_values.h"
#include "framework/app/product_root/ui_host_state.h"

namespace vesk_app {
namespace {

using vesk_ui::Element;
using vesk_ui::LayoutNode;
using vesk_ui::theme::TypeRole;

// Fixed sizes keep the row layout independent of text or content, so the children's positions
// depend on their order and the direction alone.
Element fixed_box(std::string name, float width) {
  Element element = Element::with_name(std::move(name));
  element.style.set_width(width);
  element.style.set_height(10.0F);
  return element;
}

TEST(HostStyleWrites, RootDirection) {
  {
    // Not set: the root style is never touched.
    UiHostState state = ui_host_state_new(100.0F, 100.0F);
    state.root_element = Element::with_name("root");
    // The identity is taken before the call because an unneeded write could leave equal values
    // behind and would only show as a different style object.
    const void* before = state.root_element->style.identity();
    UiHost::write_root_direction(state);
    EXPECT_EQ(state.root_element->style.identity(), before);
  }
  {
    // Right to left from the environment reaches a root that inherits, and its children follow.
    UiHostState state = ui_host_state_new(300.0F, 100.0F);
    std::vector<Element> children;
    children.push_back(fixed_box("first", 50.0F));
    children.push_back(fixed_box("second", 50.0F));
    state.root_element = Element::set_name(vesk_ui::row_with_children(std::move(children)), "root");
    state.layout_direction = kDirectionRightToLeft;
    // This copy gives the root's style a second owner. The write must then land on a separate
    // copy, leaving this one without a direction.
    const vesk_ui::Style shared = state.root_element->style;
    UiHost::write_root_direction(state);
    EXPECT_EQ(state.root_element->style.direction(), kDirectionRightToLeft);
    EXPECT_EQ(shared.direction(), kDirectionNotSet) << "a style shared with the root is copied before the write";
    EXPECT_EQ(state.written_direction, kDirectionRightToLeft);
    // Building a frame runs the layout, which shows that the children pick up the direction from
    // the root although nothing was written to their own styles.
    const std::optional<UiFrame> frame = UiHost::build_frame(state);
    ASSERT_TRUE(frame.has_value());
    const LayoutNode& row = frame->roots.front();
    ASSERT_EQ(row.children.size(), 2U);
    EXPECT_GT(row.children[0].x0, row.children[1].x0) << "the first child sits at the right";
  }
  {
    // A root that sets its own direction keeps it, and the host records it.
    UiHostState state = ui_host_state_new(100.0F, 100.0F);
    state.root_element = Element::with_name("root");
    // The root's own left-to-right setting conflicts with the right-to-left environment below. The
    // root wins, and the interaction state must record the direction in effect, not the one the
    // environment asked for.
    state.root_element->style.update_direction(kDirectionLeftToRight);
    state.layout_direction = kDirectionRightToLeft;
    UiHost::write_root_direction(state);
    EXPECT_EQ(state.root_element->style.direction(), kDirectionLeftToRight);
    EXPECT_EQ(state.interaction.layout_direction, kDirectionLeftToRight);
  }
}

TEST(HostStyleWritesDeathTest, AnEntryOfAnotherKindStops) {
  UiHostState state = ui_host_state_new(100.0F, 100.0F);
  state.root_element = Element::with_name("root");
  std::vector<vesk_ui::EntryRef> entries;
  // The entry pairs property id 46 with a payload of alternative 20, a combination the schema does
  // not allow. Writing the direction must stop the program on meeting it, not read the payload as
  // the wrong type.
  entries.push_back(vesk_ui::EntryRef::make(vesk_ui::StyleProperty::mismatched_for_testing(
      46, vesk_ui::StyleProperty::Payload(std::in_place_index<20>, 1.0F))));
  state.root_element->style = vesk_ui::Style::new_style_arc(std::move(entries));
  state.layout_direction = kDirectionRightToLeft;
  EXPECT_DEATH(UiHost::write_root_direction(state), "property ids and variants come from one schema");
}

TEST(HostStyleWrites, FluidTypeSizes) {
  // The preferred size is 14 plus 0.5 percent of the width, held between 12 and 18. Width 400
  // gives 14 + 2 = 16, width 2000 gives 24 and is cut to 18, and width 0 gives 14.
  const TypeRole body{12.0F, 14.0F, 0.5F, 18.0F};
  const TypeRole crossed{20.0F, 14.0F, 0.5F, 10.0F};  // minimum above maximum
  struct Case {
    TypeRole role;
    float width;
    float size;
  };
  // With crossed limits only one bound is applied, the minimum being tested first. At width 0, 14
  // is below 20 and becomes 20, with no later cut to 10. At width 2000, 24 passes the minimum and
  // is then cut to 10. Applying both limits in turn would give the same answer for both widths.
  for (const Case& c : {Case{body, 400.0F, 16.0F}, Case{body, 2000.0F, 18.0F}, Case{body, 0.0F, 14.0F},
                        Case{crossed, 0.0F, 20.0F}, Case{crossed, 2000.0F, 10.0F}}) {
    EXPECT_EQ(fluid_type_size(c.role, c.width), c.size) << c.width;
  }

  vesk_ui::theme::TypeScale scale;
  scale.body = body;
  Element root = Element::with_name("root");
  Element named = Element::with_name("named");
  named.style.set_theme_role(vesk_ui::RoleId::owned("body"));
  Element unknown = Element::with_name("unknown");
  // A role the scale does not know is skipped without an error, so this element's font size stays
  // at 0.
  unknown.style.set_theme_role(vesk_ui::RoleId::owned("no such role"));
  Element nan_sized = Element::with_name("nan");
  nan_sized.style.set_theme_role(vesk_ui::RoleId::owned("body"));
  nan_sized.style.set_font_size(std::numeric_limits<float>::quiet_NaN());
  root.children.push_back(std::move(named));
  root.children.push_back(std::move(unknown));
  root.children.push_back(std::move(nan_sized));
  apply_fluid_type(root, scale, 400.0F);
  EXPECT_EQ(root.children[0].style.font_size(), 16.0F);
  EXPECT_EQ(root.children[1].style.font_size(), 0.0F);
  EXPECT_EQ(root.children[2].style.font_size(), 16.0F) << "a NaN size counts as different";
  // The second pass uses the same width and so computes the same 16. Keeping the identity means a
  // repeated pass does not replace the style object.
  const void* written = root.children[0].style.identity();
  apply_fluid_type(root, scale, 400.0F);
  EXPECT_EQ(root.children[0].style.identity(), written) << "an equal size is not written again";
}

vesk_ui::Srgba color(float red) { return vesk_ui::Srgba{red, 0.0F, 0.0F, 1.0F}; }

// A style with per-state looks: hover and pressed differ, focus looks like rest.
vesk_ui::Style states_style(vesk_ui::StateSource source = {}) {
  // Only hover and active get a look. Focus is left unset and so falls back to the rest look,
  // which the transition test relies on.
  vesk_ui::SurfaceStates looks;
  looks.source = source;
  looks.hover = vesk_ui::SurfaceState{};
  looks.hover->fill = color(0.5F);
  looks.active = vesk_ui::SurfaceState{};
  looks.active->fill = color(0.9F);
  vesk_ui::UiInteractionStyle interaction = vesk_ui::default_interaction_style();
  interaction.look = looks;
  vesk_ui::Style style;
  style.set_states(vesk_ui::Boxed<vesk_ui::UiInteractionStyle>(std::move(interaction)));
  return style;
}

LayoutNode keyed_node(std::string key, vesk_ui::Style style = {}) {
  LayoutNode laid;
  laid.key = vesk_ui::make_shared_text(std::move(key));
  laid.style = std::move(style);
  laid.x1 = 10.0F;
  laid.y1 = 10.0F;
  return laid;
}

// Runs one pass of 0.016 seconds over a tree. The result goes into a new map, so an element that
// is not visited drops out even if the previous map held it. The ancestor list is shared along the
// descent and must be empty again at the end, which proves that pushes and pops balance.
SurfaceStateMap walk(const LayoutNode& root, const SurfaceStateInputs& inputs, SurfaceStateMap previous = {}) {
  SurfaceStateMap next;
  StateLayers layers;
  std::vector<const LayoutNode*> ancestors;
  update_surface_states(root, ancestors, inputs, 0.016, vesk_ui::theme::Theme{}, previous, next, layers);
  EXPECT_TRUE(ancestors.empty());
  return next;
}

TEST(SurfaceStateValues, Transitions) {
  const vesk_ui::theme::Theme theme;
  const vesk_ui::Style style = states_style();
  {
    // Seen for the first time: settled in its current state.
    SurfaceStateInputs inputs;
    inputs.hover_target = "button";
    const SurfaceStateMap map = walk(keyed_node("button", style), inputs);
    ASSERT_EQ(map.count("button"), 1U);
    const SurfaceStateValue& value = map.at("button");
    EXPECT_EQ(value.state, kStateHover);
    EXPECT_EQ(value.from_state, kStateHover);
    EXPECT_EQ(value.mix, 1.0F);
    EXPECT_EQ(value.elapsed, kSettledElapsed);
  }
  {
    // Hover, pressed, back to hover half-way: the reverse starts from where the look got to.
    SurfaceStateValue value{kSettledElapsed, 0.0F, 1.0F, kStateHover, kStateHover};
    advance_surface_state(value, kStatePressed, style, theme);
    EXPECT_EQ(value.start, 0.0F);
    EXPECT_EQ(value.from_state, kStateHover);
    EXPECT_EQ(value.elapsed, 0.0);
    // The change to pressed is one quarter done. Turning back to hover makes pressed the state
    // being left, and hover is already three quarters visible, so the start becomes 1 - 0.25 =
    // 0.75 and the look does not jump.
    value.mix = 0.25F;
    value.elapsed = 0.05;
    advance_surface_state(value, kStateHover, style, theme);
    EXPECT_EQ(value.start, 0.75F);
    EXPECT_EQ(value.from_state, kStatePressed);
    EXPECT_EQ(value.elapsed, 0.0);
    EXPECT_EQ(value.state, kStateHover);
  }
  {
    // Focus looks like rest here: the change starts no transition.
    SurfaceStateValue value{0.1, 0.0F, 0.4F, kStateHover, kStateRest};
    const SurfaceStateValue before = value;
    advance_surface_state(value, kStateFocus, style, theme);
    EXPECT_EQ(value.elapsed, before.elapsed);
    EXPECT_EQ(value.mix, before.mix);
    EXPECT_EQ(value.state, kStateFocus);
    EXPECT_TRUE(states_look_same(style.states()->look, kStateRest, kStateFocus));
    // Without any looks there is nothing to compare, so the answer is false even for a state
    // against itself.
    EXPECT_FALSE(states_look_same(std::nullopt, kStateRest, kStateRest));
  }
  for (const auto& [from, to] : {std::pair{kStateHover, kStateDisabled}, std::pair{kStateDisabled, kStatePressed}}) {
    // Into or out of disabled: settled at once.
    SurfaceStateValue value{0.02, 0.3F, 0.5F, kStateRest, from};
    advance_surface_state(value, to, style, theme);
    EXPECT_EQ(value, (SurfaceStateValue{kSettledElapsed, 0.0F, 1.0F, to, to})) << int{from} << " to " << int{to};
  }
}

TEST(SurfaceStateValues, SourcesAndMembership) {
  // root > middle > leaf; the leaf's looks follow an ancestor.
  auto tree = [](vesk_ui::StateSource source) {
    LayoutNode leaf = keyed_node("leaf", states_style(source));
    LayoutNode middle = keyed_node("middle");
    middle.children.push_back(std::move(leaf));
    LayoutNode root = keyed_node("root");
    root.children.push_back(std::move(middle));
    return root;
  };
  SurfaceStateInputs everything;
  everything.hover_target = "leaf";
  everything.pressed_key = "leaf";
  everything.focused_key = "root";
  everything.focus_visible = true;
  // Counting from the leaf, middle is ancestor 1 and root is ancestor 2, so 3 points past the top
  // of the tree. The leaf then rests although it is itself hovered and pressed.
  const vesk_ui::StateSource three{vesk_ui::StateSource::Ancestor{3}};
  const vesk_ui::StateSource two{vesk_ui::StateSource::Ancestor{2}};
  EXPECT_EQ(walk(tree(three), everything).at("leaf").state, kStateRest) << "no third ancestor: no source";
  EXPECT_EQ(walk(tree(two), everything).at("leaf").state, kStatePressed) << "the root's subtree holds the press";
  SurfaceStateInputs keyboard;
  // Here the press comes from the keyboard and names the root, which is also focused. Pressed
  // takes precedence over focus.
  keyboard.key_pressed_name = "root";
  keyboard.focused_key = "root";
  EXPECT_EQ(walk(tree(two), keyboard).at("leaf").state, kStatePressed);

  // A value lives only while its element is visited; back again it starts settled.
  SurfaceStateInputs hover;
  hover.hover_target = "leaf";
  SurfaceStateMap map = walk(tree({}), hover);
  // Elapsed is set to 0 so that a value carried over would be seen as an unfinished transition.
  // After one pass without the leaf its entry is gone, and the next pass must report it as
  // settled.
  map.at("leaf").elapsed = 0.0;
  SurfaceStateMap previous = map;
  const SurfaceStateMap without = walk(keyed_node("root"), hover, std::move(previous));
  EXPECT_EQ(without.count("leaf"), 0U);
  const SurfaceStateMap back = walk(tree({}), hover, without);
  EXPECT_EQ(back.at("leaf").elapsed, kSettledElapsed);

  EXPECT_TRUE(subtree_has_key(tree({}), "leaf"));
  // This node has an empty key and is found through its slot name, so a search by key has to look
  // at both.
  LayoutNode slot = keyed_node("");
  slot.kind = vesk_ui::ElementKind{vesk_ui::ElementKind::Slot{"stage"}};
  EXPECT_TRUE(subtree_has_key(slot, "stage"));
  EXPECT_FALSE(subtree_has_key(tree({}), "elsewhere"));
}

TEST(SurfaceStateValues, ElapsedMilliseconds) {
  // Negative and NaN times give 0, and fractions are dropped: 0.0255 seconds is 25.5 milliseconds
  // and yields 25. The settled marker saturates at the largest value instead of overflowing the
  // integer conversion.
  EXPECT_EQ(elapsed_milliseconds(-1.0), 0U);
  EXPECT_EQ(elapsed_milliseconds(std::nan("")), 0U);
  EXPECT_EQ(elapsed_milliseconds(0.0255), 25U);
  EXPECT_EQ(elapsed_milliseconds(kSettledElapsed), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace vesk_app
