// A screen composite as the paint pass draws it: one transition op over the composite's rectangle
// whose outgoing and incoming lists are the ops of its two sides, with the flights painted above.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/paint/paint_pass.h"
#include "framework/ui/motion/tests/motion_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::motion_testing;

// Builds one frame's tree: a 400 by 300 window with a single page that hosts the "main" screen.
// Between calls the page key, fill and extent vary, while the host name, the card key and the
// card's motion can stay the same.
std::vector<LayoutNode> window_with(std::string page_key, Srgba fill, float x0, float w, ElementMotion card_motion) {
  ElementMotion hosting;
  hosting.screen = ScreenSpec{"main", TransitionMode{TransitionMode::Wipe{0.25f, 1}}, tween_ms(200)};
  LayoutNode card = node("card", x0 + 10, 10, 20, 20, {},
                         {style_entry<11>(ColorValue::fixed({0.0f, 1.0f, 0.0f, 1.0f})), motion_entry(std::move(card_motion))});
  LayoutNode page = node(std::move(page_key), x0, 0, w, 50, {std::move(card)},
                         {style_entry<11>(ColorValue::fixed(fill)), motion_entry(std::move(hosting))});
  return std::vector{node("window", 0, 0, 400, 300, {std::move(page)})};
}

TEST(ScreenTransitionPaint, TheCompositeBecomesOneTransitionOpOverItsSidesWithTheFlightAbove) {
  ElementMotion flying;
  flying.flight_key = "hero";
  LayoutAnimator animator;
  frame(animator, window_with("a", {1.0f, 0.0f, 0.0f, 1.0f}, 0, 100, flying), 0.0f);
  // The page key changes from "a" to "b" under the same screen name, which starts the transition,
  // and both cards carry the flight key "hero". The frame is taken at 0.1, half of the 200 ms
  // tween, hence the progress of 0.5 below.
  const std::vector<LayoutNode> roots = frame(animator, window_with("b", {0.0f, 0.0f, 1.0f, 1.0f}, 50, 150, flying), 0.1f);
  const LayoutNode& composite = roots[0].children[0];
  // Outgoing side, incoming side and flight, in that order; the indexing below depends on it.
  ASSERT_EQ(composite.children.size(), 3u);

  const std::vector<PaintOp> ops = vesk_paint::paint_root(composite);
  ASSERT_FALSE(ops.empty());
  const auto* transition = std::get_if<PaintOp::Transition>(&ops.front().value);
  ASSERT_NE(transition, nullptr);
  const TransitionOp& op = *transition->transition;
  EXPECT_EQ(op.name, "main#screen");
  EXPECT_EQ(op.mode, (TransitionMode{TransitionMode::Wipe{0.25f, 1}}));
  EXPECT_FLOAT_EQ(op.progress, 0.5f);
  // The union of both pages: "a" spans 0 to 100 and "b" spans 50 to 200, so the width is 200.
  EXPECT_EQ((std::array{op.x, op.y, op.w, op.h}), (std::array{0.0f, 0.0f, 200.0f, 50.0f}));
  EXPECT_EQ(op.outgoing, vesk_paint::paint_root(composite.children[0]));
  EXPECT_EQ(op.incoming, vesk_paint::paint_root(composite.children[1]));
  // The flight is painted after the transition, above both screens.
  const std::vector<PaintOp> flight = vesk_paint::paint_root(composite.children[2]);
  // The size is asserted first because std::equal walks `ops` for as long as `flight` lasts.
  ASSERT_EQ(ops.size(), 1 + flight.size());
  EXPECT_TRUE(std::equal(flight.begin(), flight.end(), ops.begin() + 1));
}

}  // namespace
