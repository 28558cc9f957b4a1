/*
 * Drives a scroll container through the window's real input dispatch, with the wheel, the keys,
 * Tab focus and the scroll bar, and checks the offset it ends at. Each test builds the same tree,
 * sends events and lays out again, because the helpers read the offset and positions from the
 * laid-out nodes. The expected numbers follow from 480 points of content in a 200 point viewport.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/window_input/host_input_dispatch.h"
#include "framework/app/window_input/tests/input_rig.h"
#include "framework/ui/layout/tree_queries.h"

namespace vesk_app {
namespace {

using testing::InputRig;
using vesk_ui::EditorKey;
namespace ek = vesk_ui::editor_key;

DispatchOutcome send_input(InputRig& rig, const HostEvent& event) {
  return dispatch_host_input(rig.window, event, input_modality_of(event));
}
HostEvent key_down(EditorKey value) {
  return host_event::Key{value, vesk_ui::editor_key_to_input_key(value), true, false};
}
HostEvent key_up(EditorKey value) {
  return host_event::Key{value, vesk_ui::editor_key_to_input_key(value), false, false};
}

// 400 x 300: a focusable "above" (0..30), then the scroll container "pane" (30..230) with a thin
// bar over "page": a focusable "first" (40 high), 400 points of "filler" and a focusable "last".
// The pane shows 200 of its 480 points: it can move 280.
vesk_ui::Element pane_tree() {
  using vesk_ui::Element;
  std::vector<Element> rows;
  rows.push_back(testing::focusable(testing::box("first", 100.0F, 40.0F)));
  rows.push_back(testing::box("filler", 100.0F, 400.0F));
  rows.push_back(testing::focusable(testing::box("last", 100.0F, 40.0F)));
  Element page = Element::set_name(vesk_ui::element_with_children(std::move(rows)), "page");
  Element pane = testing::sized(vesk_ui::ElementKind{vesk_ui::ElementKind::Scroll{}}, "pane", 400.0F, 200.0F);
  // The scroll bar width belongs to the computed box style, so the pane's style is expanded,
  // changed and converted back; starting from its own entries keeps the 400 by 200 size.
  vesk_ui::ComputedStyle computed = vesk_ui::ComputedStyle::from_style(pane.style.entries());
  computed.box_style.scrollbar = vesk_ui::Scrollbar{vesk_ui::ScrollbarWidth::Thin, std::nullopt, std::nullopt};
  pane.style = vesk_ui::Style::new_style_arc(vesk_ui::ComputedStyle::to_style(std::move(computed)));
  pane.children.push_back(std::move(page));
  std::vector<Element> children;
  children.push_back(testing::focusable(testing::box("above", 100.0F, 30.0F)));
  children.push_back(std::move(pane));
  return Element::set_name(vesk_ui::element_with_children(std::move(children)), "root");
}

// The reference leads into the last laid-out roots, so it must be fetched again after each layout.
// A missing key records a failure and yields an empty static node, so the test can run on without
// a dangling reference.
const vesk_ui::LayoutNode& laid(InputRig& rig, std::string_view key) {
  for (const vesk_ui::LayoutNode& root : rig.ui().frame.last_roots) {
    if (const vesk_ui::LayoutNode* node = vesk_ui::find_layout_node_by_key(root, key)) return *node;
  }
  ADD_FAILURE() << "no node " << key;
  static const vesk_ui::LayoutNode none;
  return none;
}

float pane_offset(InputRig& rig) {
  const vesk_ui::LayoutNode& pane = laid(rig, "pane");
  const auto* scroll = std::get_if<vesk_ui::ElementKind::Scroll>(&pane.kind.value);
  // -1 is no reachable offset, so a pane that is not a scroll node fails the comparisons.
  return scroll == nullptr ? -1.0F : scroll->offset_y;
}

// Vertical only, and the node must be wholly inside the pane.
bool shows(InputRig& rig, std::string_view key) {
  const vesk_ui::LayoutNode& pane = laid(rig, "pane");
  const vesk_ui::LayoutNode& node = laid(rig, key);
  return node.y0 >= pane.y0 && node.y1 <= pane.y1;
}

TEST(ContainerScrolling, TheWheelAndTheKeysMoveTheContainerTheyAreIn) {
  InputRig rig(pane_tree());
  ASSERT_EQ(laid(rig, "pane").y0, 30.0F);
  const auto at = rig.centre("pane");
  EXPECT_TRUE(send_input(rig, host_event::Wheel{0.0F, 16.0F, at.first, at.second}).handled);
  rig.lay_out();
  EXPECT_FLOAT_EQ(pane_offset(rig), 16.0F);
  EXPECT_FLOAT_EQ(laid(rig, "first").y0, 30.0F - 16.0F);
  EXPECT_FLOAT_EQ(rig.ui().frame.scroll.offset_y, 0.0F) << "the document stays";
  // Past the end it stops; a turn at the end is the application's.
  EXPECT_TRUE(send_input(rig, host_event::Wheel{0.0F, 1000.0F, at.first, at.second}).handled);
  rig.lay_out();
  // 16 + 1000 would be 1016; the range ends at 480 - 200 = 280.
  EXPECT_FLOAT_EQ(pane_offset(rig), 280.0F);
  EXPECT_TRUE(shows(rig, "last"));
  EXPECT_FALSE(send_input(rig, host_event::Wheel{0.0F, 16.0F, at.first, at.second}).handled);

  struct Case {
    const char* what;
    EditorKey key;
    float from;
    float to;
  };
  const Case cases[] = {
      {"End", ek::End{}, 0.0F, 280.0F},
      {"Home", ek::Home{}, 200.0F, 0.0F},
      {"Page Down: the viewport less a line", ek::PageDown{}, 0.0F, 160.0F},
      {"Page Up", ek::PageUp{}, 200.0F, 40.0F},
      {"Space pages too", ek::Character{" "}, 0.0F, 160.0F},
      {"the down arrow: a line", ek::ArrowDown{}, 0.0F, 40.0F},
      {"the up arrow", ek::ArrowUp{}, 100.0F, 60.0F},
  };
  // A line is 40 and a page is 200 - 40 = 160, so Page Up from 200 gives 40 and the up arrow from
  // 100 gives 60. Each case sets its own starting offset, so their order does not matter.
  for (const Case& c : cases) {
    rig.ui().frame.element_scrolls = {{"pane", vesk_ui::ElementScroll{c.from, 0.0F, "page"}}};
    rig.lay_out();
    EXPECT_TRUE(send_input(rig, key_down(c.key)).handled) << c.what;
    send_input(rig, key_up(c.key));
    rig.lay_out();
    EXPECT_FLOAT_EQ(pane_offset(rig), c.to) << c.what;
  }
  // At the end, End is not the container's any more.
  rig.ui().frame.element_scrolls = {{"pane", vesk_ui::ElementScroll{280.0F, 0.0F, "page"}}};
  rig.lay_out();
  EXPECT_FALSE(send_input(rig, key_down(ek::End{})).handled);
}

TEST(ContainerScrolling, AControlTheKeyboardFocusesIsScrolledIntoView) {
  InputRig rig(pane_tree());
  vesk_ui::FocusState& focus = rig.ui().interaction.surface.focus;
  // Three Tabs pass "above", "first" and "last"; "filler" is not focusable.
  for (int tab = 0; tab < 3; ++tab) {
    send_input(rig, key_down(ek::Tab{}));
    send_input(rig, key_up(ek::Tab{}));
    rig.lay_out();
  }
  ASSERT_EQ(focus.focused, "last");
  EXPECT_TRUE(shows(rig, "last"));
  // The bottom of "last" is at 40 + 400 + 40 = 480, and showing it in 200 points takes an offset
  // of 280.
  EXPECT_FLOAT_EQ(pane_offset(rig), 280.0F);

  // Back up: the first row comes down to the container's top, with the margin to spare.
  send_input(rig, host_event::Key{ek::Modifier{vesk_input::ModifierKey::ShiftLeft}, std::nullopt, true, false});
  // Shift was pressed and not released, so this Tab goes backwards from "last" to "first".
  send_input(rig, key_down(ek::Tab{}));
  rig.lay_out();
  ASSERT_EQ(focus.focused, "first");
  EXPECT_TRUE(shows(rig, "first"));
  EXPECT_FLOAT_EQ(pane_offset(rig), 0.0F);
}

TEST(ContainerScrolling, TheScrollBarsThumbIsDraggedAndATrackPressJumpsToIt) {
  InputRig rig(pane_tree());
  // The thin bar is the pane's right 6 points; its thumb 200 × 200 / 480 long at the top.
  const float bar_x = 397.0F;
  // The thumb is about 83.3 long, which leaves it about 116.7 to travel along the 200 point track.
  const float thumb = 200.0F * 200.0F / 480.0F;
  const float travel = 200.0F - thumb;
  // The track starts at y = 30, so this press lands 10 points into the thumb and takes hold of it
  // without a jump.
  EXPECT_TRUE(send_input(rig, host_event::Pointer{bar_x, 40.0F, kPointerPrimaryPress}).handled);
  EXPECT_FALSE(rig.ui().frame.pressed_key) << "the content below the bar is not pressed";
  EXPECT_TRUE(send_input(rig, host_event::Pointer{bar_x, 40.0F + travel / 2.0F, kPointerMove}).handled);
  EXPECT_TRUE(send_input(rig, host_event::Pointer{bar_x, 40.0F + travel / 2.0F, kPointerRelease}).handled);
  rig.lay_out();
  // Half the travel is half the range: 280 / 2 = 140. The tolerance allows for rounding in the
  // thumb's division.
  EXPECT_NEAR(pane_offset(rig), 140.0F, 0.01F);
  EXPECT_FALSE(rig.ui().interaction.input.scroll_bar_drag);
  // Below the thumb, a press brings the thumb's middle there: near the bottom, the end.
  send_input(rig, host_event::Pointer{bar_x, 225.0F, kPointerPrimaryPress});
  send_input(rig, host_event::Pointer{bar_x, 225.0F, kPointerRelease});
  rig.lay_out();
  // y = 225 is 195 down the track; less half a thumb, about 41.7, the thumb's top would be at
  // 153.3. That is past its travel of 116.7, so it stops at the end.
  EXPECT_FLOAT_EQ(pane_offset(rig), 280.0F);
  // Neither the drag nor the track press reached the application.
  EXPECT_TRUE(rig.take_app_events().empty());
}

}  // namespace
}  // namespace vesk_app
