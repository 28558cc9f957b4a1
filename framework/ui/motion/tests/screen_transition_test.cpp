// Screen transitions over successive frames: when a screen name moves to another host, the last
// drawing and the new host are composed with a transition whose progress runs, turns around on a
// way back and is dropped at rest; shared elements fly between the two sides.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/motion/animator_stages.h"
#include "framework/ui/motion/tests/motion_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::motion_testing;

ElementMotion hosting(std::string name, MotionSpec motion, TransitionMode mode = {}) {
  ElementMotion out;
  out.screen = ScreenSpec{std::move(name), std::move(mode), std::move(motion)};
  return out;
}

ElementMotion flying(std::string key) {
  ElementMotion out;
  out.flight_key = std::move(key);
  return out;
}

// A page hosting the screen "main" at (x0, y0), with the given children.
LayoutNode page(std::string key, float x0, float y0, float w, float h, MotionSpec motion = tween_ms(200),
                std::vector<LayoutNode> children = {}, TransitionMode mode = {}) {
  // The screen name is "main" whatever the page's key is. Changing the key between frames is
  // therefore what moves the screen to another host and starts a transition.
  return node(std::move(key), x0, y0, w, h, std::move(children), {motion_entry(hosting("main", std::move(motion), mode))});
}

std::vector<LayoutNode> window_with(LayoutNode content) { return std::vector{node("window", 0, 0, 400, 300, {std::move(content)})}; }

// Gives the window's only child: the page itself at rest, or the composite that stands in its
// place during a transition. The reference points into roots.
const LayoutNode& shown(const std::vector<LayoutNode>& roots) { return roots[0].children[0]; }

// Only for a composite: the transition is dereferenced without a check.
float composite_progress(const LayoutNode& composite) { return composite.style.screen_transition()->progress; }

TEST(ScreenTransitions, TheFirstSightIsStillAndAMoveCrossesOverFromTheLastDrawingUntilAtRest) {
  LayoutAnimator animator;
  const std::vector<LayoutNode> first = frame(animator, window_with(page("a", 0, 0, 100, 50)), 0.1f);
  EXPECT_EQ(text_of(shown(first).key), "a");
  // There is no earlier drawing to come from, so the first host is shown as it is, even though 0.1
  // s went by.
  EXPECT_FALSE(shown(first).style.screen_transition());

  std::vector<LayoutNode> moved = frame(animator, window_with(page("b", 20, 10, 130, 30)), 0.0f);
  const LayoutNode& composite = shown(moved);
  // The composite takes the page's place in the window, keyed by the screen name with "#screen"
  // added.
  EXPECT_EQ(text_of(composite.key), "main#screen");
  ASSERT_EQ(composite.style.size(), 1u);
  EXPECT_EQ(*composite.style.screen_transition(), (ScreenTransition{TransitionMode{}, 0.0f}));
  ASSERT_EQ(composite.children.size(), 2u);
  EXPECT_EQ(text_of(composite.children[0].key), "a");
  EXPECT_TRUE(composite.children[0].style.motion_ghost());  // a stored drawing, not a live node
  EXPECT_EQ(text_of(composite.children[1].key), "b");
  EXPECT_FALSE(composite.children[1].style.motion_ghost());
  // The composite covers both sides: page a spans (0, 0) to (100, 50) and page b (20, 10) to (150,
  // 40), which together give (0, 0) to (150, 50).
  EXPECT_EQ((std::array{composite.x0, composite.y0, composite.x1, composite.y1}), (std::array{0.0f, 0.0f, 150.0f, 50.0f}));
  EXPECT_EQ((std::array{composite.origin_x, composite.origin_y}), (std::array{0.0f, 0.0f}));

  EXPECT_FLOAT_EQ(composite_progress(shown(frame(animator, window_with(page("b", 20, 10, 130, 30)), 0.1f))), 0.5f);
  EXPECT_TRUE(shows_screen_transition(animator, "b"));
  moved = frame(animator, window_with(page("b", 20, 10, 130, 30)), 0.1f);
  // The second 0.1 s completes the 200 ms, and that same frame already shows the live page without
  // a composite around it. The screen's record stays; only its transition is dropped.
  EXPECT_EQ(text_of(shown(moved).key), "b");
  EXPECT_FALSE(animator.screens.at("main").transition);
  EXPECT_FALSE(shows_screen_transition(animator, "b"));
}

TEST(ScreenTransitions, OfTwoHostsInOneFrameTheFirstHostsTheScreen) {
  LayoutAnimator animator;
  std::vector<LayoutNode> roots{node("window", 0, 0, 400, 300, {page("a", 0, 0, 100, 50), page("b", 0, 60, 100, 50)})};
  run_animator(animator, roots, 0.0f);
  ASSERT_EQ(animator.screens.size(), 1u);
  // Both pages name "main", but there is one record, and the first in tree order supplies both the
  // host key and the stored content.
  EXPECT_EQ(animator.screens.at("main").host_key, "a");
  EXPECT_EQ(text_of(animator.screens.at("main").content->key), "a");
}

TEST(ScreenTransitions, GoingBackDuringATransitionTurnsItAroundFromWhereItIs) {
  LayoutAnimator animator;
  frame(animator, window_with(page("a", 0, 0, 100, 50)), 0.0f);
  frame(animator, window_with(page("b", 0, 0, 100, 50)), 0.0f);
  frame(animator, window_with(page("b", 0, 0, 100, 50)), 0.05f);  // a quarter of the way

  // Page a is the side the transition came from, so no new one starts: the progress stays at 0.25
  // and only its target changes, from 1 to 0.
  const std::vector<LayoutNode> back = frame(animator, window_with(page("a", 0, 0, 100, 50)), 0.0f);
  const ScreenTransitionRun& run = *animator.screens.at("main").transition;
  EXPECT_FLOAT_EQ(run.progress.current, 0.25f);
  EXPECT_EQ(run.progress.target, 0.0f);
  // A side without a stored drawing is the one the live host fills. Here a is live again on side
  // 0, and b, which has just left, is stored on side 1.
  EXPECT_FALSE(run.side0);  // the live host
  ASSERT_TRUE(run.side1);
  EXPECT_EQ(text_of(run.side1->key), "b");
  // The sides keep their order when the direction changes, so a stays the first child and the
  // picture does not jump.
  EXPECT_EQ(text_of(shown(back).children[0].key), "a");
  EXPECT_FLOAT_EQ(composite_progress(shown(back)), 0.25f);

  const float later = composite_progress(shown(frame(animator, window_with(page("a", 0, 0, 100, 50)), 0.05f)));
  // Only the range is checked: the progress must be falling but not yet at 0.
  EXPECT_LT(later, 0.25f);
  EXPECT_GT(later, 0.0f);

  // Forward again: the stored side is b's, so it turns around once more.
  frame(animator, window_with(page("b", 0, 0, 100, 50)), 0.0f);
  const ScreenTransitionRun& forward = *animator.screens.at("main").transition;
  EXPECT_EQ(forward.progress.target, 1.0f);
  // The sides swap roles once more: a is stored again, and the empty side 1 belongs to the live b.
  ASSERT_TRUE(forward.side0);
  EXPECT_EQ(text_of(forward.side0->key), "a");
  EXPECT_FALSE(forward.side1);
}

TEST(ScreenTransitions, ANewTransitionStartsFromTheDrawnCompositeUntilThreeAreNested) {
  LayoutAnimator animator;
  // A move comes every 0.1 s, so with 1000 ms each one interrupts the transition before it.
  const MotionSpec slow = tween_ms(1000);
  frame(animator, window_with(page("a", 0, 0, 100, 50, slow)), 0.0f);
  std::vector<std::string> outgoing;
  std::vector<std::size_t> depths;
  for (const char* next : {"b", "c", "d", "e"}) {
    const std::vector<LayoutNode> roots = frame(animator, window_with(page(next, 0, 0, 100, 50, slow)), 0.1f);
    outgoing.emplace_back(text_of(shown(roots).children[0].key));
    depths.push_back(composite_depth(shown(roots)));
  }
  // The move to b starts from plain a. Those to c and d start from the composite on screen, giving
  // depths 2 and 3. The move to e would make a fourth level, so it starts from page d alone and
  // the depth is 1 again.
  EXPECT_EQ(outgoing, (std::vector<std::string>{"a", "main#screen", "main#screen", "d"}));
  EXPECT_EQ(depths, (std::vector<std::size_t>{1, 2, 3, 1}));
}

LayoutNode card(std::string flight, float x0, float y0, float w, float h, std::vector<EntryRef> style = {}) {
  // The node key is built before flight is moved from on the next line. Both pages' cards for one
  // flight thus share a node key too, such as "hero.card".
  std::string key = flight + ".card";
  style.push_back(motion_entry(flying(std::move(flight))));
  return node(std::move(key), x0, y0, w, h, {}, std::move(style));
}

TEST(ScreenTransitions, WithReduceMotionANewTransitionIsACrossfadeWithoutFlightsThatStillRuns) {
  LayoutAnimator animator;
  animator.reduce_motion = true;
  const TransitionMode wipe{TransitionMode::Wipe{0.1f, 2}};
  frame(animator, window_with(page("a", 0, 0, 100, 50, tween_ms(200), {card("hero", 0, 0, 10, 10)}, wipe)), 0.0f);
  const std::vector<LayoutNode> roots =
      frame(animator, window_with(page("b", 0, 0, 100, 50, tween_ms(200), {card("hero", 50, 0, 10, 10)}, wipe)), 0.1f);
  const LayoutNode& composite = shown(roots);
  // Both pages ask for a wipe, but the composite carries the default mode. The timing is kept: 0.1
  // s of 200 ms is 0.5.
  EXPECT_EQ(*composite.style.screen_transition(), (ScreenTransition{TransitionMode{}, 0.5f}));
  // "hero" is on both pages and would otherwise add a flight as a third child.
  EXPECT_EQ(composite.children.size(), 2u);
  EXPECT_FALSE(animator.screens.at("main").transition->flights_allowed);
}

// The composite at progress p of a move from page a (with `from`) to page b (with `to`).
LayoutNode composite_at(float p, LayoutNode from, LayoutNode to) {
  LayoutAnimator animator;
  frame(animator, window_with(page("a", 0, 0, 200, 100, tween_ms(1000), {std::move(from)})), 0.0f);
  // The tween is linear over 1000 ms, so a step of p seconds gives exactly progress p. The node is
  // copied into the return value before the temporary tree it comes from is destroyed.
  return shown(frame(animator, window_with(page("b", 0, 0, 200, 100, tween_ms(1000), {std::move(to)})), p));
}

TEST(ScreenFlights, AKeyOnBothSidesFliesAboveTheScreensWhileItsEndpointsAreHidden) {
  const Srgba red{1.0f, 0.0f, 0.0f, 1.0f};
  const Srgba blue{0.0f, 0.0f, 1.0f, 1.0f};
  const LayoutNode composite =
      composite_at(0.25f, card("hero", 10, 10, 20, 20, {style_entry<11>(ColorValue::fixed(red)), style_entry<19>(4.0f)}),
                   card("hero", 50, 20, 40, 40,
                        {style_entry<11>(ColorValue::fixed(blue)), style_entry<19>(8.0f), style_entry<64>(0.5f),
                         style_entry<30>(0.2f)}));
  // The flight comes after the two sides, so it is drawn on top of them.
  ASSERT_EQ(composite.children.size(), 3u);
  const LayoutNode& flight = composite.children[2];
  EXPECT_EQ(text_of(flight.key), "hero#flight");
  // Each edge is mixed a quarter of the way from (10, 10, 30, 30) to (50, 20, 90, 60): the left
  // edge is 10 + 0.25 * 40 = 20 and the right one 30 + 0.25 * 60 = 45.
  EXPECT_EQ((std::array{flight.x0, flight.y0, flight.x1, flight.y1}), (std::array{20.0f, 12.5f, 45.0f, 37.5f}));
  EXPECT_EQ(flight.style.background(), ColorValue::fixed({0.75f, 0.0f, 0.25f, 1.0f}));
  EXPECT_FLOAT_EQ(flight.style.radius(), 5.0f);
  // The first card sets no opacity and counts as 1, so a quarter of the way to 0.5 is 0.875. The
  // radius goes from 4 to 8 in the same way and is 5.
  EXPECT_FLOAT_EQ(*flight.style.opacity(), 0.875f);
  EXPECT_TRUE(flight.style.clip());
  EXPECT_TRUE(flight.style.motion_ghost());

  ASSERT_EQ(flight.children.size(), 2u);
  struct Fitted {
    float opacity;
    Transform2d transform;
  };
  // The flight is 25 wide and holds a copy of each card, scaled to that width: 25 / 20 = 1.25 and
  // 25 / 40 = 0.625. The translation takes each copy from its laid-out corner to the flight's at
  // (20, 12.5), so the second moves by 20 - 50 = -30 and 12.5 - 20 = -7.5. Their opacities cross
  // over with the progress.
  const Fitted expected[] = {{0.75f, Transform2d{{10.0f, 2.5f}, {0.0f, 0.0f}, 0.0f, 1.25f}},
                             {0.25f, Transform2d{{-30.0f, -7.5f}, {0.0f, 0.0f}, 0.0f, 0.625f}}};
  for (std::size_t i = 0; i < 2; ++i) {
    const LayoutNode& copy = flight.children[i];
    EXPECT_FLOAT_EQ(*copy.style.opacity(), expected[i].opacity) << i;
    EXPECT_EQ(copy.style.transform(), expected[i].transform) << i;
    // The flight itself draws the mixed background, so the copies have none that would cover it.
    // They also lose their flight key and so are not endpoints themselves.
    EXPECT_EQ(copy.style.background(), ColorValue{}) << i;
    EXPECT_EQ(copy.style.elevation(), 0.0f) << i;
    EXPECT_FALSE(element_motion_of(copy.style)->flight_key) << i;
  }
  // Both endpoints are hidden in their sides.
  for (const LayoutNode& side : {composite.children[0], composite.children[1]}) {
    const LayoutNode* endpoint = find_layout_node_by_key(side, "hero.card");
    ASSERT_NE(endpoint, nullptr);
    // The endpoints stay in the tree at opacity 0, so their places in the pages are kept while the
    // flight is drawn instead.
    EXPECT_EQ(endpoint->style.opacity(), 0.0f);
  }
}

TEST(ScreenFlights, AKeyOnOneSideOnlyGivesNoFlight) {
  const LayoutNode composite = composite_at(0.5f, card("hero", 10, 10, 20, 20), card("other", 50, 20, 40, 40));
  EXPECT_EQ(composite.children.size(), 2u);
  const LayoutNode* lone = find_layout_node_by_key(composite.children[1], "other.card");
  ASSERT_NE(lone, nullptr);
  // Without a partner the card is not hidden; it keeps its missing opacity and is drawn with its
  // page.
  EXPECT_FALSE(lone->style.opacity());
}

TEST(ScreenFlights, BackgroundsSwitchHalfWayUnlessBothAreLiteralColours) {
  const ColorValue red = ColorValue::fixed({1.0f, 0.0f, 0.0f, 1.0f});
  const ColorValue accent = ColorValue::token(ColorRole{});
  struct Case {
    std::optional<ColorValue> from, to;
    float p;
    ColorValue expected;
  };
  // A missing background or a colour token cannot be mixed, so the flight takes the first side's
  // value before the middle and the second's from exactly 0.5 on.
  const Case cases[] = {
      {std::nullopt, red, 0.25f, ColorValue{}},
      {std::nullopt, red, 0.5f, red},
      {accent, red, 0.25f, accent},
      {accent, red, 0.75f, red},
      {red, accent, 0.5f, accent},
  };
  for (const Case& c : cases) {
    auto styled = [](const std::optional<ColorValue>& background) {
      std::vector<EntryRef> style;
      // No entry is added for nullopt, so the card has no background of its own rather than a
      // default one.
      if (background) style.push_back(style_entry<11>(*background));
      return style;
    };
    const LayoutNode composite =
        composite_at(c.p, card("hero", 0, 0, 20, 20, styled(c.from)), card("hero", 40, 0, 20, 20, styled(c.to)));
    ASSERT_EQ(composite.children.size(), 3u);
    EXPECT_EQ(composite.children[2].style.background(), c.expected) << c.p;
  }
}

TEST(ScreenFlights, ANodeNarrowerThanOnePixelScalesAsIfItWereOneWide) {
  const LayoutNode composite = composite_at(0.5f, card("hero", 0, 0, 0.5f, 10), card("hero", 40, 0, 8.5f, 10));
  const LayoutNode& flight = composite.children[2];
  EXPECT_FLOAT_EQ(flight.x1 - flight.x0, 4.5f);
  // Halfway between 0.5 and 8.5 the flight is 4.5 wide. Dividing by the real width of 0.5 would
  // give a scale of 9; taking the width as at least 1 gives 4.5, and even a width of 0 would not
  // divide by zero. The second card is wide enough and uses its own 8.5.
  EXPECT_FLOAT_EQ(flight.children[0].style.transform().scale, 4.5f);
  EXPECT_FLOAT_EQ(flight.children[1].style.transform().scale, 4.5f / 8.5f);
}

}  // namespace
