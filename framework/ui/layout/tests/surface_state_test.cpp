// Surface-state snapshots: the state order, ring and factor rules, the default interaction style
// of a selected node whose role has a selected look, and transition progress with reduced motion.
#include <gtest/gtest.h>

#include <memory>

#include "framework/ui/layout/surface_state.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

// Hover, focus and press stay enabled even when disabled is set, so a disabled result comes from
// that flag alone and not from a missing ability.
Style interactive(bool disabled) {
  UiInteractionStyle states;
  states.hoverable = true;
  states.focusable = true;
  states.pressable = true;
  states.disabled = disabled;
  Style style;
  style.set_states(states);
  return style;
}

// The linear curve makes progress equal to elapsed time over duration, so expected values can be
// read off directly: 50 of 200 ms is 0.25.
TransitionSpec transition_ms(std::uint32_t ms, ReducedMotion reduced) {
  TransitionSpec spec;
  spec.duration = MotionDuration{MotionDuration::Ms{ms}};
  spec.curve = EasingValue{EasingValue::Curve{MotionCurve{MotionCurve::Linear{}}}};
  spec.reduced = reduced;
  return spec;
}

TEST(SurfaceState, WithoutStatesAndNotSelectedTheSnapshotIsNeutral) {
  const theme::Theme theme;
  // Hovered, pressed and focused are all true here, yet without interaction states the input has
  // nothing to act on.
  EXPECT_EQ(compute_node_surface_state(Style(), theme, true, true, true, false), NodeSurfaceState::neutral());
  const NodeSurfaceState neutral = NodeSurfaceState::neutral();
  EXPECT_EQ(neutral.state_factor, 1.0f);
  EXPECT_EQ(neutral.progress, 1.0f);
  EXPECT_EQ(neutral.ring_alpha, 0.0f);
}

TEST(SurfaceState, StateOrderFactorsAndRing) {
  const theme::Theme theme;
  struct Case {
    bool disabled, hovered, pressed, focused;
    std::uint8_t state;
    float factor;
    float ring_width;
  };
  // Codes run from 0 at rest through 2 hovered, 3 focused and 4 pressed to 5 disabled, and the
  // highest that applies wins. A ring is drawn only in state 3, so a node both pressed and focused
  // has none.
  const Case cases[] = {
      {true, true, true, true, 5, 0.38f, 0.0f},     // disabled whatever the input
      {false, true, true, true, 4, 0.92f, 0.0f},    // pressed beats focused
      {false, true, false, true, 3, 1.0f, 2.0f},    // focused beats hovered
      {false, true, false, false, 2, 0.96f, 0.0f},
      {false, false, false, false, 0, 1.0f, 0.0f},
  };
  const auto ring = theme.color(ColorRole::Ring);
  for (const Case& c : cases) {
    const NodeSurfaceState s =
        compute_node_surface_state(interactive(c.disabled), theme, c.hovered, c.pressed, c.focused, false);
    EXPECT_EQ(s.state, c.state);
    // Exact comparison works because no transition is set: progress is 1 and the factor isn't
    // blended.
    EXPECT_EQ(s.state_factor, c.factor);
    EXPECT_EQ(s.progress, 1.0f);
    EXPECT_EQ(s.ring_width, c.ring_width);
    EXPECT_EQ(s.ring_alpha, c.ring_width > 0.0f ? 0.9f : 0.0f);
    // Focusable: the ring colour is there even while no ring is drawn.
    EXPECT_EQ(s.ring_rgb, (std::array<float, 3>{ring[0], ring[1], ring[2]}));
    EXPECT_EQ(s.previous_state, 0);
  }
  // Focus is passed as true, but a node that can't take focus gets no ring colour at all.
  UiInteractionStyle plain;
  plain.hoverable = true;
  Style not_focusable;
  not_focusable.set_states(plain);
  EXPECT_EQ(compute_node_surface_state(not_focusable, theme, false, false, true, false).ring_rgb,
            (std::array<float, 3>{0, 0, 0}));
}

TEST(SurfaceState, ASelectedNodeBorrowsTheDefaultStyleThroughARoleWithASelectedLook) {
  auto theme = std::make_shared<theme::Theme>();
  theme::RoleStyle chip;
  chip.states = SurfaceStates{};
  // An empty selected look is enough: that it is present is what makes the role lend the default
  // style, not what it holds.
  chip.states->selected = SurfaceState{};
  theme->role_styles.emplace("chip", chip);

  Style style;
  style.update_surface_role(RoleId::owned("chip"));
  A11yState selected;
  selected.selected = true;
  // The style has no interaction states of its own, so state 1 below can only come through the
  // role and this selected flag.
  style.put<88>(selected);
  const NodeSurfaceState s = compute_node_surface_state(style, *theme, false, false, false, false);
  EXPECT_EQ(s.state, 1);
  EXPECT_EQ(s.ring_width, 0.0f);
  EXPECT_EQ(s.ring_rgb[0], theme->color(ColorRole::Ring)[0]);  // the default style is focusable
  // Focused, the borrowed style draws the ring.
  EXPECT_EQ(compute_node_surface_state(style, *theme, false, false, true, false).state, 3);

  // A role without a selected look leaves the node neutral.
  Style plain_role;
  // This role was never added to the theme, so its lookup finds no selected look, and being
  // selected doesn't help.
  plain_role.update_surface_role(RoleId::owned("missing-role"));
  plain_role.put<88>(selected);
  EXPECT_EQ(compute_node_surface_state(plain_role, *theme, false, false, false, false), NodeSurfaceState::neutral());
}

TEST(SurfaceState, TransitionProgressAndReducedMotion) {
  const theme::Theme theme;
  // Time 0 still gives 0, so even the shortest transition has a start; at 1 ms it is complete.
  const TransitionSpec finish = transition_ms(0, ReducedMotion{ReducedMotion::Finish{}});
  EXPECT_EQ(transition_progress(finish, theme, 0, false), 0.0f);
  EXPECT_EQ(transition_progress(finish, theme, 1, false), 1.0f);  // duration 0 counts as 1 ms
  const TransitionSpec long_one = transition_ms(200, ReducedMotion{ReducedMotion::Finish{}});
  EXPECT_EQ(transition_progress(long_one, theme, 50, false), 0.25f);
  EXPECT_EQ(transition_progress(long_one, theme, 50, true), 1.0f);  // policy 0 finishes at once
  // This elapsed value marks a transition as over whatever its duration, without reduced motion
  // being asked for.
  EXPECT_EQ(transition_progress(long_one, theme, kElapsedFinished, false), 1.0f);

  // Under reduced motion the 40 ms replace the 200: 10 / 40 = 0.25, and the end is reached at 40.
  // A shortened duration of 0 is complete by 1 ms.
  const TransitionSpec shorten = transition_ms(200, ReducedMotion{ReducedMotion::Shorten{40}});
  EXPECT_EQ(transition_progress(shorten, theme, 10, true), 0.25f);
  EXPECT_EQ(transition_progress(shorten, theme, 40, true), 1.0f);
  EXPECT_EQ(transition_progress(transition_ms(200, ReducedMotion{ReducedMotion::Shorten{0}}), theme, 1, true), 1.0f);

  // Quadratic ease-in squares the linear progress, so half way gives 0.5 * 0.5 = 0.25. Linearize
  // drops the curve but keeps the 100 ms, which gives 0.5.
  TransitionSpec eased = transition_ms(100, ReducedMotion{ReducedMotion::Linearize{}});
  eased.curve = EasingValue{EasingValue::Curve{MotionCurve{MotionCurve::In{EasingFamily::Quad}}}};
  EXPECT_EQ(transition_progress(eased, theme, 50, false), 0.25f);
  EXPECT_EQ(transition_progress(eased, theme, 50, true), 0.5f);  // linearised

  // The named duration comes from the theme: Normal is 200 ms in the default theme.
  TransitionSpec named;
  named.curve = EasingValue{EasingValue::Curve{MotionCurve{MotionCurve::Linear{}}}};
  EXPECT_EQ(transition_progress(named, theme, 100, false), 0.5f);
}

TEST(SurfaceState, AtLayoutTimeATransitionIsFinishedAndTheFactorIsTheTables) {
  const theme::Theme theme;
  Style style = interactive(true);
  style.put<86>(transition_ms(300, ReducedMotion{ReducedMotion::Finish{}}));
  // No elapsed time is passed in, so the 300 ms transition counts as finished and the disabled
  // factor applies in full. The last argument is the reduced-motion flag, which the snapshot
  // records as 1.
  const NodeSurfaceState s = compute_node_surface_state(style, theme, false, false, false, true);
  EXPECT_EQ(s.progress, 1.0f);
  EXPECT_EQ(s.state_factor, 0.38f);
  EXPECT_EQ(s.reduced_motion, 1);
  // Half way, the factor is blended from 1.
  const NodeSurfaceState half = surface_state_index(style, *style.states(), false, false, false, theme, 150, false);
  EXPECT_FLOAT_EQ(half.state_factor, 1.0f + (0.38f - 1.0f) * 0.5f);
}

}  // namespace
