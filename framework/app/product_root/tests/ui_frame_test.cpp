/*
 * Checks how UiHost::build_frame turns the root element, window size, theme, pointer and focus in
 * a UiHostState into a UiFrame, and what it leaves in state.frame for the next build. Several
 * tests build, look up laid-out nodes by key, change one thing and build again on the same state.
 * What carries over between builds, such as the scroll offset, the last roots, the focusables and
 * the kept document, is compared with the returned frame or with a build on a fresh state.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/product_root/ui_frame.h"
#include "framework/app/product_root/ui_host_state.h"
#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/layout/focus_candidates.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/motion/element_motion.h"

namespace vesk_app {
namespace {

using vesk_ui::Element;
using vesk_ui::LayoutNode;

// Returns a theme that turns document scrolling on. In the tests below kOverflowUnset still lets
// wide content scroll sideways, while 2 switches that off.
vesk_ui::ThemeHandle scroll_theme(std::uint8_t horizontal_overflow) {
  auto theme = std::make_shared<vesk_ui::theme::Theme>();
  theme->document_scroll.flag = true;
  theme->document_scroll.horizontal_overflow = horizontal_overflow;
  return theme;
}

// A root of the given content height whose child is `child_width` wide, in a row beside a box
// as wide: two wide boxes reach past the window's right edge.
Element content(float height, float child_width, vesk_ui::ThemeHandle theme) {
  std::vector<Element> row;
  // The names serve as the keys by which the tests find the laid-out nodes again.
  for (const char* name : {"child", "beside"}) {
    Element child = Element::with_name(name);
    child.style.set_width(child_width);
    child.style.set_height(20.0F);
    row.push_back(std::move(child));
  }
  Element root = Element::set_name(vesk_ui::row_with_children(std::move(row)), "root");
  root.style.set_height(height);
  // A null theme leaves the root without one, and the tests then expect no document scroll node
  // around it.
  if (theme) root.style.set_theme(std::move(theme));
  return root;
}

bool has_node(const std::vector<LayoutNode>& roots, std::string_view key) {
  for (const LayoutNode& root : roots) {
    if (vesk_ui::find_layout_node_by_key(root, key) != nullptr) return true;
  }
  return false;
}

TEST(UiFrame, DocumentScrolling) {
  constexpr std::uint8_t kUnset = vesk_ui::theme::DocumentScrollSettings::kOverflowUnset;
  struct Case {
    const char* what;
    vesk_ui::ThemeHandle theme;
    float content_height;
    float child_width;
    float offset_y;
    DocumentScroll scroll;
    std::uint64_t layouts;
  };
  // The window is 300 by 200. Content 300 high leaves 300 - 200 = 100 to scroll down, so an offset
  // of 150 is cut to 100 and one of -20 raised to 0. Two children 200 wide reach 400 and leave 400
  // - 300 = 100 sideways; two of 100 reach only 200 and leave nothing. An offset that has to be
  // corrected costs a second layout, hence the counts of 2. Without a scroll target the stored
  // offset falls back to the default value.
  const Case cases[] = {
      {"clamped to the content", scroll_theme(kUnset), 300.0F, 100.0F, 150.0F, {100.0F, 0.0F, 100.0F, 0.0F, 0.0F}, 2},
      {"within the content", scroll_theme(kUnset), 300.0F, 100.0F, 40.0F, {40.0F, 0.0F, 100.0F, 0.0F, 0.0F}, 1},
      {"negative", scroll_theme(kUnset), 300.0F, 100.0F, -20.0F, {0.0F, 0.0F, 100.0F, 0.0F, 0.0F}, 2},
      {"no scroll target", nullptr, 300.0F, 100.0F, 150.0F, {}, 1},
      {"wide content scrolls sideways", scroll_theme(kUnset), 300.0F, 200.0F, 0.0F, {0.0F, 0.0F, 100.0F, 100.0F, 0.0F}, 1},
      {"horizontal scrolling off", scroll_theme(2), 300.0F, 200.0F, 0.0F, {0.0F, 0.0F, 100.0F, 0.0F, 0.0F}, 1},
  };
  for (const Case& c : cases) {
    // A new state for each case, so layout_revision counts the layouts of this one build.
    UiHostState state = ui_host_state_new(300.0F, 200.0F);
    state.root_element = content(c.content_height, c.child_width, c.theme);
    state.frame.scroll.offset_y = c.offset_y;
    const std::optional<UiFrame> frame = UiHost::build_frame(state);
    ASSERT_TRUE(frame.has_value()) << c.what;
    EXPECT_EQ(state.frame.scroll, c.scroll) << c.what;
    EXPECT_EQ(state.frame.layout_revision, c.layouts) << c.what;
    EXPECT_EQ(has_node(frame->roots, kDocumentScrollName), c.theme != nullptr) << c.what;
    if (c.theme) {
      // The wrapped element fills the scroll viewport; the host's own tree is not written.
      const LayoutNode* wrapped = vesk_ui::find_layout_node_by_key(frame->roots.front(), "root");
      ASSERT_NE(wrapped, nullptr);
      EXPECT_TRUE(wrapped->style.prop_56()) << c.what;
      EXPECT_FALSE(state.root_element->style.prop_56()) << c.what;
    }
  }
}

TEST(UiFrame, AHorizontalOffsetMovesTheContentSideways) {
  UiHostState state = ui_host_state_new(300.0F, 200.0F);
  state.root_element = content(300.0F, 200.0F, scroll_theme(vesk_ui::theme::DocumentScrollSettings::kOverflowUnset));
  // The row is 2 x 200 wide in a window of 300, so 100 points are free sideways and an offset of
  // 40 is kept. The child's left edge then lands at 0 - 40 = -40.
  state.frame.scroll.offset_x = 40.0F;
  const std::optional<UiFrame> frame = UiHost::build_frame(state);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(state.frame.scroll.offset_x, 40.0F);
  const LayoutNode* child = vesk_ui::find_layout_node_by_key(frame->roots.front(), "child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->x0, -40.0F);
  const LayoutNode* scroll = vesk_ui::find_layout_node_by_key(frame->roots.front(), kDocumentScrollName);
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->x0, 0.0F) << "the scroll node itself stays";
}

TEST(UiFrame, DocumentContentRightSkipsNanEdges) {
  LayoutNode root;
  root.x1 = 120.0F;
  LayoutNode nan_child;
  // A NaN edge cannot be ordered against other numbers, so it has to be left out of the maximum.
  // The search must still go on below that node, because the grandchild at 450 is what reaches
  // furthest right.
  nan_child.x1 = std::numeric_limits<float>::quiet_NaN();
  LayoutNode far_grandchild;
  far_grandchild.x1 = 450.0F;
  nan_child.children.push_back(std::move(far_grandchild));
  root.children.push_back(std::move(nan_child));
  std::vector<LayoutNode> roots;
  roots.push_back(std::move(root));
  EXPECT_EQ(document_content_right(roots, 300.0F), 450.0F);
  // The width passed in is the least possible answer, so a frame without roots gives 300.
  EXPECT_EQ(document_content_right({}, 300.0F), 300.0F);
}

TEST(UiFrame, SurfaceStatesFollowThePointer) {
  UiHostState state = ui_host_state_new(300.0F, 200.0F);
  Element root = content(100.0F, 100.0F, nullptr);
  vesk_ui::UiInteractionStyle interaction = vesk_ui::default_interaction_style();
  interaction.look = vesk_ui::SurfaceStates{};
  interaction.look->hover = vesk_ui::SurfaceState{};
  interaction.look->hover->fill = vesk_ui::Srgba{1.0F, 0.0F, 0.0F, 1.0F};
  root.children[0].style.set_states(vesk_ui::Boxed<vesk_ui::UiInteractionStyle>(std::move(interaction)));
  state.root_element = std::move(root);
  // No pointer position has been given yet, so the child rests. This build also supplies the
  // rectangle from which the pointer position is taken below.
  const std::optional<UiFrame> away = UiHost::build_frame(state);
  ASSERT_TRUE(away.has_value());
  EXPECT_EQ(state.frame.surface_states.at("child").state, kStateRest);

  const LayoutNode* laid = vesk_ui::find_layout_node_by_key(away->roots.front(), "child");
  ASSERT_NE(laid, nullptr);
  // One point inside the top left corner, so the result does not depend on whether an edge counts
  // as a hit.
  state.frame.pointer = std::array<float, 2>{laid->x0 + 1.0F, laid->y0 + 1.0F};
  const std::optional<UiFrame> over = UiHost::build_frame(state);
  ASSERT_TRUE(over.has_value());
  EXPECT_EQ(state.frame.surface_states.at("child").state, kStateHover);
  const LayoutNode* hovered = vesk_ui::find_layout_node_by_key(over->roots.front(), "child");
  ASSERT_NE(hovered, nullptr);
  EXPECT_EQ(hovered->surface_state.state, kStateHover) << "the layer is written into the laid-out node";
  EXPECT_EQ(state.frame.surface_states.count("beside"), 0U) << "only elements with states keep a value";
}

// A row of a spacer `spacer_width` wide and a card that slides over 100 ms when its place changes.
Element sliding_card_row(float spacer_width) {
  Element spacer = Element::with_name("spacer");
  spacer.style.set_width(spacer_width);
  spacer.style.set_height(20.0F);
  Element card = Element::with_name("card");
  card.style.set_width(50.0F);
  card.style.set_height(20.0F);
  vesk_ui::ElementMotion* motion = vesk_ui::element_motion_mut(card.style);
  // The linear curve puts the card exactly halfway after half of the 100 ms, which the expected
  // positions in the test below rely on.
  motion->layout = vesk_ui::MotionSpec{vesk_ui::StateMotion{
      vesk_ui::MotionDuration{vesk_ui::MotionDuration::Ms{100}},
      vesk_ui::EasingValue{vesk_ui::EasingValue::Curve{vesk_ui::MotionCurve{vesk_ui::MotionCurve::Linear{}}}}}};
  std::vector<Element> row;
  row.push_back(std::move(spacer));
  row.push_back(std::move(card));
  return Element::set_name(vesk_ui::row_with_children(std::move(row)), "root");
}

TEST(UiFrame, LayoutMotionMovesANodeOverFrames) {
  // The spacer grows from 20 to 120 points: the card is drawn where it was and slides over the
  // frames' time steps; with reduced motion it is drawn where it rests at once.
  struct Case {
    const char* what;
    std::uint8_t reduced_motion;
    std::vector<float> positions;  // after the change, at time steps 0, 0.05 and 0.05 s
  };
  // The way is 120 - 20 = 100 points in 0.1 s. The step of 0 still draws the card at 20, the first
  // 0.05 s brings it to 20 + 100 x 0.5 = 70 and the second to 120.
  const Case cases[] = {{"animated", 0, {20.0F, 70.0F, 120.0F}}, {"reduced motion", 1, {120.0F, 120.0F, 120.0F}}};
  for (const Case& c : cases) {
    UiHostState state = ui_host_state_new(300.0F, 200.0F);
    state.reduced_motion = c.reduced_motion;
    state.root_element = sliding_card_row(20.0F);
    // This build gives the card a known place at 20; without it the later change would have
    // nothing to slide from.
    std::optional<UiFrame> frame = UiHost::build_frame(state);
    ASSERT_TRUE(frame.has_value());
    const LayoutNode* card = vesk_ui::find_layout_node_by_key(frame->roots.front(), "card");
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->x0, 20.0F) << c.what;

    state.root_element = sliding_card_row(120.0F);
    const double steps[] = {0.0, 0.05, 0.05};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      // The test supplies the passing time itself, so the positions do not depend on how fast it
      // runs.
      state.frame.time_step = steps[i];
      frame = UiHost::build_frame(state);
      ASSERT_TRUE(frame.has_value());
      // Looked up again after each build, because the earlier pointer led into the roots of the
      // frame that was just replaced.
      card = vesk_ui::find_layout_node_by_key(frame->roots.front(), "card");
      ASSERT_NE(card, nullptr);
      EXPECT_FLOAT_EQ(card->x0, c.positions[i]) << c.what << ", frame " << i;
      // Hit testing and focus read the roots as they were drawn.
      const LayoutNode* kept = vesk_ui::find_layout_node_by_key(state.frame.last_roots.front(), "card");
      ASSERT_NE(kept, nullptr);
      EXPECT_FLOAT_EQ(kept->x0, c.positions[i]) << c.what << ", frame " << i;
    }
  }
}

TEST(UiFrame, FocusRing) {
  vesk_ui::theme::Theme theme;
  theme.focus_ring_width = 2.0F;
  LayoutNode node;
  node.x0 = 10.0F;
  node.y0 = 10.0F;
  node.x1 = 110.0F;
  node.y1 = 30.0F;
  node.style.set_radius(4.0F);
  const std::optional<vesk_ui::PaintOp> ring = focus_ring_op(node, theme);
  ASSERT_TRUE(ring.has_value());
  const auto ring_rgb = theme.color(vesk_ui::ColorRole::Ring);
  // The node is 100 by 20 at (10, 10) with radius 4. The ring lies 3 points outside on each side,
  // which gives 10 - 3 = 7 for both origins, 100 + 6 = 106 and 20 + 6 = 26 for the size, and 4 + 3
  // = 7 for the radius.
  EXPECT_EQ(ring->value, (vesk_ui::PaintOp::Value{vesk_ui::PaintOp::StrokeRect{
                             7.0F, 7.0F, 106.0F, 26.0F, 7.0F, 2.0F, vesk_ui::Srgba{ring_rgb[0], ring_rgb[1], ring_rgb[2], 0.9F}}}));
  // A width of 0 gives no paint op at all, not a stroke of width 0.
  theme.focus_ring_width = 0.0F;
  EXPECT_FALSE(focus_ring_op(node, theme).has_value());

  // In the build: the focused, focus-visible element gets the ring unless it has per-state styles
  // or its theme's ring width is 0.
  auto zero_ring = std::make_shared<vesk_ui::theme::Theme>();
  zero_ring->focus_ring_width = 0.0F;
  struct Case {
    const char* what;
    bool states;
    vesk_ui::ThemeHandle theme;
    bool visible;
    bool ring;
    bool draws_own = false;
  };
  // Each case after "plain" differs from it in one condition, and that condition alone must be
  // enough to lose the ring.
  for (const Case& c : {Case{"plain", false, nullptr, true, true}, Case{"not visible", false, nullptr, false, false},
                        Case{"per-state styles", true, nullptr, true, false},
                        Case{"ring width 0", false, zero_ring, true, false},
                        Case{"draws its own focus", false, nullptr, true, false, true}}) {
    UiHostState state = ui_host_state_new(300.0F, 200.0F);
    Element root = content(100.0F, 100.0F, nullptr);
    if (c.states) root.children[0].style.set_states(vesk_ui::Boxed<vesk_ui::UiInteractionStyle>(vesk_ui::default_interaction_style()));
    if (c.theme) root.children[0].style.set_theme(c.theme);
    // An element that listens for focus visibility draws its ring itself.
    if (c.draws_own) root.children[0].handlers_mut().focus_visible = std::make_shared<const vesk_ui::FocusVisibleHandler>([](bool) {});
    state.root_element = std::move(root);
    // The focus is written straight into the state, without a key press or a pointer event; the
    // element's name is the focus key.
    state.interaction.surface.focus.focused = "child";
    state.interaction.surface.focus.focus_visible = c.visible;
    const std::optional<UiFrame> frame = UiHost::build_frame(state);
    ASSERT_TRUE(frame.has_value());
    const LayoutNode* child = vesk_ui::find_layout_node_by_key(frame->roots.front(), "child");
    ASSERT_NE(child, nullptr);
    // The host's ring lies 3 points outside the node (the paint pass draws its own rings for
    // per-state styles elsewhere).
    const auto* last = frame->ops.empty() ? nullptr : std::get_if<vesk_ui::PaintOp::StrokeRect>(&frame->ops.back().value);
    const bool last_is_ring = last != nullptr && last->x == child->x0 - 3.0F && last->y == child->y0 - 3.0F &&
                              last->w == child->width() + 6.0F && last->color.a == 0.9F;
    EXPECT_EQ(last_is_ring, c.ring) << c.what;
  }
}

TEST(UiFrame, ChangeDetectionAndReport) {
  UiHostState state = ui_host_state_new(300.0F, 200.0F);
  EXPECT_FALSE(UiHost::build_frame(state).has_value()) << "no root, no frame";
  EXPECT_FALSE(state.frame.report.has_value());

  state.root_element = content(100.0F, 100.0F, nullptr);
  // Gives the root something to paint, so that the first frame has display items to check.
  state.root_element->style.set_background(vesk_ui::ColorValue::fixed(vesk_ui::Srgba{0.2F, 0.3F, 0.4F, 1.0F}));
  const std::optional<UiFrame> first = UiHost::build_frame(state);
  ASSERT_TRUE(first.has_value());
  // No earlier build exists to compare with, so the structure counts as changed and the frame
  // carries its display items.
  EXPECT_FALSE(first->flags.structure_stable);
  EXPECT_FALSE(first->display_items.empty());
  ASSERT_TRUE(state.frame.report.has_value());
  EXPECT_EQ(state.frame.report->label, "present_only");
  EXPECT_EQ(state.frame.report->reasons, std::vector<std::uint8_t>{1});
  EXPECT_NE(state.frame.tree_hash, 0U);
  EXPECT_EQ(state.frame.size_hash, frame_size_hash(300.0F, 200.0F, {}));
  EXPECT_NE(state.frame.size_hash, frame_size_hash(300.0F, 201.0F, {}));

  // Steady builds return no display items but still the full op list. Empty items therefore mean
  // that nothing changed, not that there is nothing to draw, and have to be read together with
  // structure_stable.
  for (int build = 2; build <= 3; ++build) {
    const std::optional<UiFrame> again = UiHost::build_frame(state);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->flags.structure_stable) << build;
    EXPECT_TRUE(again->display_items.empty()) << build;
    EXPECT_EQ(again->ops.size(), first->ops.size()) << build;
  }
  const std::string& label = state.frame.report->label;
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // In the next check find and rfind agree if the word occurs once, and also if it is absent, when
  // both give npos.
  EXPECT_EQ(label.rfind("present_only", 0), 0U) << label;
  EXPECT_EQ(label.find("cache_hit"), label.rfind("cache_hit")) << "each key word at most once: " << label;
  EXPECT_EQ(state.frame.report->reasons, std::vector<std::uint8_t>{1});
  EXPECT_EQ(state.frame.last_roots.size(), first->roots.size());
}

// The build brings the focus in step with the laid-out tree: focus on an element that left passes
// to the first focusable node, which hears it; with nothing focusable it is cleared.
TEST(UiFrame, BuildUpdatesTheFocusFromTheFocusables) {
  for (const bool focusable : {true, false}) {
    UiHostState state = ui_host_state_new(300.0F, 200.0F);
    Element root = content(100.0F, 100.0F, nullptr);
    std::vector<bool> heard;
    if (focusable) root.children[1].style.focus_mut().tab_index = 0;
    // The handler is set in both runs, so the empty list in the second shows that no call was
    // made, not that nobody was listening.
    root.children[1].handlers_mut().focus_change =
        std::make_shared<const vesk_ui::FocusChangeHandler>([&heard](bool focused) { heard.push_back(focused); });
    state.root_element = std::move(root);
    // No element has this key, which is how the focus looks once its element has left the tree.
    state.interaction.surface.focus.focused = "gone";
    ASSERT_TRUE(UiHost::build_frame(state).has_value());
    const std::optional<std::string>& focused = state.interaction.surface.focus.focused;
    if (focusable) {
      EXPECT_EQ(focused, std::optional<std::string>("beside"));
      EXPECT_EQ(heard, std::vector<bool>{true});
    } else {
      EXPECT_FALSE(focused.has_value());
      EXPECT_TRUE(heard.empty());
    }
  }
}

// Steady builds keep the host's copy of the roots and its focusables; every build that lays out
// something else, or follows a reset of the layout, derives both from its own roots.
TEST(UiFrame, TheKeptRootsAndFocusablesFollowEveryBuild) {
  // Returns the left, top, right and bottom edges, so index 2 below is the right edge. A missing
  // key gives four zeros, which cannot pass for the expected right edges of 100 and 120.
  const auto rect_of = [](const std::vector<LayoutNode>& roots, std::string_view key) {
    for (const LayoutNode& root : roots) {
      if (const LayoutNode* node = vesk_ui::find_layout_node_by_key(root, key)) {
        return std::array<float, 4>{node->x0, node->y0, node->x1, node->y1};
      }
    }
    return std::array<float, 4>{};
  };
  // Keeps the order of the entries, so the comparisons check the order of the focusables as well
  // as which ones are there.
  const auto focus_keys = [](const vesk_ui::FocusCandidates& candidates) {
    std::vector<std::string> keys;
    for (const vesk_ui::FocusEntry& entry : candidates.entries) keys.push_back(entry.key);
    return keys;
  };
  struct Step {
    const char* what;
    std::function<void(UiHostState&)> change;
    std::vector<std::string> focusable;
    float child_right;
  };
  // The steps run in this order on one state, and each expectation includes the effect of the
  // earlier ones: the child stays focusable from the third step on and 120 wide from the fifth.
  const std::vector<Step> steps = {
      {"first build", [](UiHostState&) {}, {"beside"}, 100.0F},
      {"unchanged", [](UiHostState&) {}, {"beside"}, 100.0F},
      {"a node turns focusable", [](UiHostState& s) { s.root_element->children[0].style.focus_mut().tab_index = 0; },
       {"child", "beside"}, 100.0F},
      {"unchanged again", [](UiHostState&) {}, {"child", "beside"}, 100.0F},
      {"a node grows", [](UiHostState& s) { s.root_element->children[0].style.set_width(120.0F); },
       {"child", "beside"}, 120.0F},
      {"the layout reset with other kept roots",
       [](UiHostState& s) {
         // The element tree stays the same here. Flag, kept roots and focusables go together, so
         // the build has to derive the last two again and cannot lean on an older copy.
         s.frame.has_layout = false;
         s.frame.last_roots.clear();
         s.frame.focusables.reset();
       },
       {"child", "beside"}, 120.0F},
      {"a node stops being focusable", [](UiHostState& s) { s.root_element->children[1].style.focus_mut().tab_index.reset(); },
       {"child"}, 120.0F},
  };
  UiHostState state = ui_host_state_new(300.0F, 200.0F);
  state.root_element = content(100.0F, 100.0F, nullptr);
  state.root_element->children[1].style.focus_mut().tab_index = 0;
  for (const Step& step : steps) {
    step.change(state);
    const std::optional<UiFrame> frame = UiHost::build_frame(state);
    ASSERT_TRUE(frame.has_value()) << step.what;
    ASSERT_TRUE(state.frame.focusables.has_value()) << step.what;
    EXPECT_EQ(focus_keys(*state.frame.focusables), step.focusable) << step.what;
    // Collecting from the roots just returned gives a check that does not rest on the written
    // list: focusables left over from an earlier build would differ from it.
    EXPECT_EQ(focus_keys(*state.frame.focusables), focus_keys(vesk_ui::collect_focusables(frame->roots))) << step.what;
    EXPECT_EQ(rect_of(state.frame.last_roots, "child")[2], step.child_right) << step.what;
    EXPECT_EQ(rect_of(state.frame.last_roots, "beside"), rect_of(frame->roots, "beside")) << step.what;
    EXPECT_EQ(state.frame.last_roots.size(), frame->roots.size()) << step.what;
  }
}

// The laid-out nodes as text: keys, rectangles, lines and opacity, depth first.
void describe_nodes(const LayoutNode& node, std::string& out) {
  // The text is made for comparing two trees. An unset opacity is written as 1, so it reads the
  // same as full opacity, and to_string keeps six decimals, so smaller differences do not show.
  out += std::string(vesk_ui::text_of(node.key)) + " " + std::to_string(node.x0) + " " + std::to_string(node.y0) + " " +
         std::to_string(node.x1) + " " + std::to_string(node.y1) + " " +
         std::to_string(node.style.opacity().value_or(1.0F)) + " " + std::to_string(node.style.font_size());
  for (const std::string& line : node.lines) out += " '" + line + "'";
  out += "\n";
  for (const LayoutNode& child : node.children) describe_nodes(child, out);
}

std::string describe_roots(const std::vector<LayoutNode>& roots) {
  std::string out;
  for (const LayoutNode& root : roots) describe_nodes(root, out);
  return out;
}

// A host that keeps its last document across builds draws each build as a host building that tree
// for the first time does; the document is handed back to the layout only while the root's value,
// the insets and the scroll offset stay, and type sizes follow the window's width.
TEST(UiFrame, AKeptDocumentIsHandedBackOnlyWhileItsInputsStay) {
  // Gives the first child an entrance from opacity 0 over 100 ms. No step changes time_step, so
  // the kept host and the fresh one build with the same time step and their opacities can be
  // compared.
  const auto fade_in = [](UiHostState& s) {
    vesk_ui::ElementMotion* motion = vesk_ui::element_motion_mut(s.root_element->children[0].style);
    vesk_ui::PresenceMotion enter;
    enter.motion = vesk_ui::MotionSpec{vesk_ui::StateMotion{
        vesk_ui::MotionDuration{vesk_ui::MotionDuration::Ms{100}},
        vesk_ui::EasingValue{vesk_ui::EasingValue::Curve{vesk_ui::MotionCurve{vesk_ui::MotionCurve::Linear{}}}}}};
    enter.opacity_factor = 0.0F;
    motion->enter = enter;
  };
  struct Step {
    const char* what;
    std::function<void(UiHostState&)> change;
    bool handed_back;
  };
  // The steps add up on one host. Those labelled unchanged must reuse the document, and the
  // changes must not, with one exception: "an equal theme made anew" swaps the theme object for a
  // copy, and reuse is still expected because the values are equal.
  const std::vector<Step> steps = {
      {"first build", [](UiHostState&) {}, false},
      {"unchanged", [](UiHostState&) {}, true},
      {"a child grows", [](UiHostState& s) { s.root_element->children[0].style.set_width(120.0F); }, false},
      {"unchanged again", [](UiHostState&) {}, true},
      {"a handler replaced",
       [](UiHostState& s) {
         // Nothing that is drawn changes here, yet a new handler object makes the root a different
         // value, so the document may not be reused.
         s.root_element->children[1].handlers_mut().focus_change = std::make_shared<const vesk_ui::FocusChangeHandler>([](bool) {});
       },
       false},
      {"insets", [](UiHostState& s) { s.insets = {10.0F, 0.0F, 4.0F, 0.0F}; }, false},
      {"unchanged within the insets", [](UiHostState&) {}, true},
      {"a child starts fading in", fade_in, false},
      {"unchanged while it fades", [](UiHostState&) {}, true},
      {"the motion taken away",
       [](UiHostState& s) {
         // The child is made anew without the motion. The width of 120 repeats the earlier step,
         // so that losing the motion is the only difference.
         Element child = Element::with_name("child");
         child.style.set_width(120.0F);
         child.style.set_height(20.0F);
         s.root_element->children[0] = std::move(child);
       },
       false},
      {"document scrolling",
       [](UiHostState& s) {
         // Content 600 high in a window of 200 leaves ample room, so the offset of 30 set in the
         // next step is not cut.
         s.root_element->style.set_height(600.0F);
         s.root_element->style.set_theme(scroll_theme(vesk_ui::theme::DocumentScrollSettings::kOverflowUnset));
       },
       false},
      {"scrolled", [](UiHostState& s) { s.frame.scroll.offset_y = 30.0F; }, false},
      {"unchanged while scrolled", [](UiHostState&) {}, true},
      {"a pass-through slot", [](UiHostState& s) { s.root_element->children[1].slot_marker = true; }, false},
      {"the layout's records reset", [](UiHostState& s) { s.frame.layout = vesk_ui::SurfaceLayoutState{}; }, false},
      {"unchanged after the reset", [](UiHostState&) {}, true},
      {"a role with fluid type",
       [](UiHostState& s) { s.root_element->children[0].style.set_theme_role(vesk_ui::RoleId::owned("body")); }, false},
      {"unchanged with fluid type", [](UiHostState&) {}, true},
      {"a wider window", [](UiHostState& s) { s.width = 2000.0F; }, false},
      {"unchanged in the wider window", [](UiHostState&) {}, true},
      {"a narrower window", [](UiHostState& s) { s.width = 400.0F; }, false},
      {"an equal theme made anew",
       [](UiHostState& s) { s.theme = std::make_shared<const vesk_ui::theme::Theme>(*s.theme); }, true},
      {"another type scale",
       [](UiHostState& s) {
         // The change is made on a copy, so the theme that the kept document was built with keeps
         // its values and the difference can be noticed.
         auto theme = std::make_shared<vesk_ui::theme::Theme>(*s.theme);
         theme->type_scale.body.slope = 0.25F;
         s.theme = std::move(theme);
       },
       false},
      {"unchanged under that scale", [](UiHostState&) {}, true},
      {"per-state looks",
       [](UiHostState& s) {
         s.root_element->children[1].style.set_states(
             vesk_ui::Boxed<vesk_ui::UiInteractionStyle>(vesk_ui::default_interaction_style()));
       },
       false},
      {"unchanged with per-state looks", [](UiHostState&) {}, true},
      {"the looks taken away",
       [](UiHostState& s) { s.root_element->children[1].style.set_states(vesk_ui::Boxed<vesk_ui::UiInteractionStyle>()); },
       false},
      {"unchanged without them", [](UiHostState&) {}, true},
  };
  auto fluid = std::make_shared<vesk_ui::theme::Theme>();
  fluid->type_scale.body = vesk_ui::theme::TypeRole{12.0F, 14.0F, 0.5F, 18.0F};
  UiHostState state = ui_host_state_new(300.0F, 200.0F);
  state.theme = fluid;
  state.root_element = content(100.0F, 100.0F, nullptr);
  for (const Step& step : steps) {
    step.change(state);
    // The fresh host receives the inputs that the steps change, with its own clone of the tree.
    // The scroll value is copied before either host builds, because a build may correct it; copied
    // afterwards, it would hide a wrong correction.
    UiHostState fresh = ui_host_state_new(state.width, state.height);
    fresh.theme = state.theme;
    fresh.insets = state.insets;
    fresh.frame.scroll = state.frame.scroll;
    fresh.root_element = state.root_element->clone();

    const std::optional<UiFrame> frame = UiHost::build_frame(state);
    const std::optional<UiFrame> expected = UiHost::build_frame(fresh);
    ASSERT_TRUE(frame.has_value() && expected.has_value()) << step.what;
    EXPECT_EQ(describe_roots(frame->roots), describe_roots(expected->roots)) << step.what;
    // Compared inside EXPECT_TRUE, so a failure names the step but does not print the two op
    // lists.
    EXPECT_TRUE(frame->ops == expected->ops) << step.what;
    EXPECT_EQ(state.frame.scroll, fresh.frame.scroll) << step.what;
    EXPECT_EQ(state.frame.surface_states.size(), fresh.frame.surface_states.size()) << step.what;
    // A build keeps its document even when it could not reuse the old one; otherwise the unchanged
    // step that follows would have nothing to be handed.
    ASSERT_TRUE(state.frame.layout.kept_root.has_value()) << step.what;
    EXPECT_EQ(state.frame.document_handed_back, step.handed_back) << step.what;
  }
}

TEST(UiFrame, FocusableNodesBuildOnceWhenNothingIsCached) {
  UiHostState state = ui_host_state_new(300.0F, 200.0F);
  // Without a root element there is nothing to build, so the answer is empty and not an empty list
  // of candidates.
  EXPECT_FALSE(UiHost::focusable_nodes(state).has_value());
  state.root_element = content(100.0F, 100.0F, nullptr);
  // No frame has been built yet, so this call has to lay out the tree itself, which raises
  // layout_revision from 0 to 1. The second call finds that layout and leaves the count alone.
  const std::optional<vesk_ui::FocusCandidates> focusables = UiHost::focusable_nodes(state);
  ASSERT_TRUE(focusables.has_value());
  EXPECT_EQ(state.frame.layout_revision, 1U);
  UiHost::focusable_nodes(state);
  EXPECT_EQ(state.frame.layout_revision, 1U) << "a cached layout is used as it is";
}

TEST(UiFrame, DocumentScrollElement) {
  std::vector<Element> children;
  children.push_back(Element::with_name("inside"));
  const Element scroll = document_scroll_element(kDocumentScrollName, std::move(children), 12.5F);
  // Null if the element is of another kind, so the check that follows has to be fatal before
  // offset_y is read.
  const auto* kind = std::get_if<vesk_ui::ElementKind::Scroll>(&scroll.kind.value);
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->offset_y, 12.5F);
  EXPECT_EQ(scroll.name_text(), kDocumentScrollName);
  EXPECT_EQ(scroll.children.size(), 1U);
  EXPECT_TRUE(scroll.style.empty());
  // Made by a separate call with another name and no children, so a list shared with the first
  // element must come from one place common to both calls.
  const Element other = document_scroll_element("other", {}, 0.0F);
  EXPECT_TRUE(scroll.style.shares_list_with(other.style)) << "one shared empty style";
}

}  // namespace
}  // namespace vesk_app
