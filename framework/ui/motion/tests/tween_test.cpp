// Tweens, spring followers, motion specs and their byte forms, and starting a tween from a timing
// resolved against the theme.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/ui/motion/tween.h"

namespace {

using namespace vesk_ui;

// A linear curve turns the expected values in these tests into plain arithmetic: from + (to -
// from) * elapsed / duration.
Tween linear_tween(float from, float to, float duration, TweenRepeat repeat = TweenRepeat::Once) {
  Tween tween;
  tween.curve = MotionCurve{MotionCurve::Linear{}};
  tween.from = from;
  tween.to = to;
  tween.duration = duration;
  tween.repeat = repeat;
  return tween;
}

TEST(Tween, StepsAlongTheCurve) {
  Tween tween = linear_tween(10.0f, 20.0f, 1.0f);
  // 10 + (20 - 10) * 0.25 = 12.5.
  EXPECT_FLOAT_EQ(tween.step(0.25f), 12.5f);
  // A negative dt never moves it backwards.
  EXPECT_FLOAT_EQ(tween.step(-5.0f), 12.5f);
  EXPECT_FLOAT_EQ(tween.value(), 12.5f);
  // Elapsed time is capped at the duration, so a step far past the end lands on the target itself
  // and can be compared exactly.
  EXPECT_EQ(tween.step(10.0f), 20.0f);
  EXPECT_TRUE(tween.done);
  // A done tween returns before touching its elapsed time, so more steps keep giving the end
  // value.
  EXPECT_EQ(tween.step(1.0f), 20.0f);

  // With a duration of 0 a step of no time already completes the tween, but it still takes that
  // one step to set done.
  Tween instant = linear_tween(10.0f, 20.0f, 0.0f);
  EXPECT_EQ(instant.step(0.0f), 20.0f);
  EXPECT_TRUE(instant.done);
}

TEST(Tween, RepeatsLoopAndAlternate) {
  Tween alternate = linear_tween(0.0f, 1.0f, 1.0f, TweenRepeat::Alternate);
  std::vector<float> values;
  // Finishing a cycle swaps the ends and restarts the clock, so the first step gives the new
  // start, 1, and the second gives 0.
  for (int i = 0; i < 4; ++i) values.push_back(alternate.step(1.0f));
  // Each full step ends a cycle: the next cycle starts where the last ended.
  EXPECT_EQ(values, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(alternate.cycles, 4u);
  EXPECT_FALSE(alternate.done);
  // Four swaps have put the ends back at 0 and 1, so a quarter step rises from 0 again.
  EXPECT_FLOAT_EQ(alternate.step(0.25f), 0.25f);

  Tween loop = linear_tween(0.0f, 1.0f, 1.0f, TweenRepeat::Loop);
  // A loop that reaches its end gives the start of the next cycle, so 0 comes back here and not 1.
  EXPECT_EQ(loop.step(1.0f), 0.0f);
  EXPECT_FLOAT_EQ(loop.step(0.5f), 0.5f);
  // Sets the counter to its maximum directly, where a plain unsigned increment would wrap to 0.
  loop.cycles = 0xFFFFFFFFu;
  loop.step(1.0f);
  EXPECT_EQ(loop.cycles, 0xFFFFFFFFu);  // saturates
}

TEST(SpringFollower, ChasesAndSettlesExactly) {
  SpringFollower near;
  near.params = SpringParams{100.0f, 20.0f, 1.0f};
  near.target = 5.0f;
  // Off by 0.0015 and moving at 0.01 per second, both under the settling limits of 0.002 and 0.02,
  // so a step of no time is enough to land.
  near.value = 5.0015f;
  near.velocity = 0.01f;
  EXPECT_EQ(near.step(0.0f), 5.0f);
  EXPECT_EQ(near.velocity, 0.0f);

  SpringFollower far;
  far.params = SpringParams{100.0f, 20.0f, 1.0f};
  far.target = 1.0f;
  const float first = far.step(0.05f);
  EXPECT_GT(first, 0.0f);
  EXPECT_LT(first, 1.0f);
  // The cap of 100 steps, 5 seconds in all, makes a follower that never settles fail the check
  // below instead of hanging the test. The exact comparison can end the loop because settling
  // assigns the target itself.
  for (int i = 0; i < 100 && far.value != far.target; ++i) far.step(0.05f);
  EXPECT_EQ(far.value, 1.0f);

  SpringFollower bounded;
  // Critical damping for stiffness 400 and mass 1 is 2 * sqrt(400) = 40, so a damping of 2
  // oscillates strongly.
  bounded.params = SpringParams{400.0f, 2.0f, 1.0f};  // rings well past the target
  bounded.target = 1.0f;
  bounded.bounded = true;
  bounded.min = 0.0f;
  bounded.max = 1.0f;
  // Twenty steps cover 0.4 seconds, well beyond the time the spring first needs to reach its
  // target, so the upper bound is really put to work.
  for (int i = 0; i < 20; ++i) {
    bounded.step(0.02f);
    EXPECT_LE(bounded.value, 1.0f);
    EXPECT_GE(bounded.value, 0.0f);
  }
}

TEST(MotionSpecBytes, RoundTripsAndMarkers) {
  // The checks after the loop pick entries 0, 1, 5 and 6 by index, so a new spec belongs at the
  // end of the list.
  const std::vector<MotionSpec> specs{
      MotionSpec{StateMotion{DurationSpec{DurationSpec::Token{DurationToken::Slow}},
                             CurveSpec{CurveSpec::Token{EasingToken::Exit}}}},
      MotionSpec{StateMotion{DurationSpec{DurationSpec::Ms{250}},
                             CurveSpec{CurveSpec::Curve{MotionCurve{MotionCurve::CubicBezier{0.1f, -0.5f, 0.9f, 1.5f}}}}}},
      MotionSpec{StateMotion{DurationSpec{DurationSpec::Ms{7}},
                             CurveSpec{CurveSpec::Curve{MotionCurve{MotionCurve::Steps{4, StepPosition::None}}}}}},
      MotionSpec{StateMotion{DurationSpec{DurationSpec::Ms{7}},
                             CurveSpec{CurveSpec::Curve{MotionCurve{MotionCurve::InOut{EasingFamily::Bounce}}}}}},
      MotionSpec{StateMotion{DurationSpec{DurationSpec::Ms{7}},
                             CurveSpec{CurveSpec::Curve{MotionCurve{MotionCurve::Spring{SpringParams{1, 2, 3}}}}}}},
      MotionSpec{MotionSpec::Spring{SpringParams{170.0f, 26.0f, 1.0f}}},
      MotionSpec{MotionSpec::Snap{}},
  };
  for (const MotionSpec& spec : specs) {
    const auto bytes = motion_spec_bytes(spec);
    EXPECT_EQ(motion_spec_from_bytes(bytes), spec);
  }
  const auto token_curve = motion_spec_bytes(specs[0]);
  EXPECT_EQ(token_curve[0], 0);
  EXPECT_EQ(token_curve[1], 3);  // Slow
  // The curve starts right after the 6 duration bytes: its kind at index 6, its token at index 7.
  EXPECT_EQ(token_curve[kDurationSpecBytes], 255);
  EXPECT_EQ(token_curve[kDurationSpecBytes + 1], 2);  // Exit
  EXPECT_EQ(motion_spec_bytes(specs[1])[0], 1);
  EXPECT_EQ(motion_spec_bytes(specs[5])[0], 2);
  EXPECT_EQ(motion_spec_bytes(specs[6])[0], 255);

  const auto absent = state_motion_bytes(std::nullopt);
  EXPECT_EQ(absent[0], 2);
  EXPECT_EQ(state_motion_from_bytes(absent), std::nullopt);
  // Bytes no timing writes read as nothing rather than as a made-up curve.
  auto unknown = motion_spec_bytes(specs[1]);
  // Curve kinds are 0 to 7 and 255, so 9 is refused even though the duration in front of it is
  // valid.
  unknown[kDurationSpecBytes] = 9;
  EXPECT_EQ(motion_spec_from_bytes(unknown), std::nullopt);
  auto bad_token = motion_spec_bytes(specs[0]);
  // 5 is past the last duration token, so decoding stops before the curve is read.
  bad_token[1] = 5;
  EXPECT_EQ(motion_spec_from_bytes(bad_token), std::nullopt);
}

TEST(StartTween, ResolvesTokensAgainstTheTheme) {
  theme::ThemeFields theme;
  const Tween fast = start_tween(StateMotion{DurationSpec{DurationSpec::Token{DurationToken::Fast}},
                                             CurveSpec{CurveSpec::Token{EasingToken::Enter}}},
                                 theme, 2.0f, 4.0f);
  // The default theme gives Fast 120 ms, which start_tween divides by 1000.
  EXPECT_FLOAT_EQ(fast.duration, 0.12f);
  EXPECT_EQ(fast.curve, theme.curve_enter);
  EXPECT_EQ(fast.from, 2.0f);
  EXPECT_EQ(fast.to, 4.0f);
  EXPECT_FALSE(fast.done);
  const Tween instant = start_tween(StateMotion{DurationSpec{DurationSpec::Token{DurationToken::Instant}},
                                                CurveSpec{CurveSpec::Token{EasingToken::Standard}}},
                                    theme, 2.0f, 4.0f);
  // Instant resolves to 0 ms, so the tween is done at creation and already shows its target
  // without a step.
  EXPECT_TRUE(instant.done);
  EXPECT_EQ(instant.value(), 4.0f);
}

}  // namespace
