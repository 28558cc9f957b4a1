// Keyframe animations through the animator: time runs with repeats and delays, reduce-motion
// policies, keyframe times, staggered copies for children, scroll and view timelines and effect
// parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/ui/motion/tests/motion_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::motion_testing;

// Builds the tree anew on every call, so a value read after frame() was put there by the animator
// and is not left over from the frame before. Entries in extra come ahead of the motion entry.
std::vector<LayoutNode> one_node(std::vector<KeyframeSpec> specs, std::vector<EntryRef> extra = {}) {
  extra.push_back(motion_entry(with_keyframes(std::move(specs))));
  return std::vector{node("n", 0, 0, 100, 40, {}, std::move(extra))};
}

// The reference points into the given tree. When the result of frame() is passed in directly, the
// value has to be read within the same expression.
const Transform2d& transform_of(const std::vector<LayoutNode>& roots) { return roots[0].style.transform(); }

TEST(Keyframes, APulseAlternatesAndASpinnerLoops) {
  // The argument after the tracks selects the repeat: 2 plays forwards and then backwards, 1 for
  // the spinner below starts over, and 0 in the next test runs once.
  const KeyframeSpec pulse =
      keyframes(700, {track(kScaleCode, {1.0f, 1.4f}), track(kOpacityCode, {1.0f, 0.4f})}, 2,
                MotionCurve{MotionCurve::CubicBezier{0.42f, 0.0f, 0.58f, 1.0f}});
  LayoutAnimator animator;
  // A first frame with dt 0 creates the run at its start, so the dt of the following frame is
  // exactly the elapsed time. Most tests here begin this way.
  frame(animator, one_node({pulse}), 0.0f);
  // 0.7 s is the full 700 ms of one pass, so both tracks are at their last keyframe. Another 0.7 s
  // completes the backward pass and returns them to the first.
  std::vector<LayoutNode> top = frame(animator, one_node({pulse}), 0.7f);
  EXPECT_FLOAT_EQ(transform_of(top).scale, 1.4f);
  EXPECT_FLOAT_EQ(opacity_of(top[0]), 0.4f);
  std::vector<LayoutNode> back = frame(animator, one_node({pulse}), 0.7f);
  EXPECT_FLOAT_EQ(transform_of(back).scale, 1.0f);

  const KeyframeSpec spinner = keyframes(900, {track(kRotationCode, {0.0f, 360.0f})}, 1);
  LayoutAnimator spinning;
  frame(spinning, one_node({spinner}), 0.0f);
  // 0.45 s of 900 ms is half a turn.
  EXPECT_FLOAT_EQ(transform_of(frame(spinning, one_node({spinner}), 0.45f)).rotation, 180.0f);
  LayoutAnimator frozen;
  frozen.reduce_motion = true;
  frame(frozen, one_node({spinner}), 0.0f);
  // With reduce motion on, the looping run shows 0 degrees, neither the 180 of the moving spinner
  // nor the 360 of its last keyframe.
  EXPECT_EQ(frame(frozen, one_node({spinner}), 0.45f)[0].style.transform().rotation, 0.0f);
}

TEST(Keyframes, ReduceMotionPolicies) {
  // A one-shot slide 0 -> 100 over 1 s on an ease-in curve, under each policy with reduce motion on.
  auto slide = [](ReducedMotion reduced) {
    KeyframeSpec spec = keyframes(1000, {track(kTranslateXCode, {0.0f, 100.0f})}, 0,
                                  MotionCurve{MotionCurve::In{EasingFamily::Quad}});
    spec.reduced = reduced;
    return spec;
  };
  // Each call uses its own animator, so no run carries over from one policy to the next. The
  // result is the x translation dt seconds after the start.
  auto translate_after = [&](ReducedMotion reduced, float dt) {
    LayoutAnimator animator;
    animator.reduce_motion = true;
    frame(animator, one_node({slide(reduced)}), 0.0f);
    return transform_of(frame(animator, one_node({slide(reduced)}), dt)).translate[0];
  };
  // Freeze shows the last keyframe at once.
  EXPECT_FLOAT_EQ(translate_after(ReducedMotion{ReducedMotion::Finish{}}, 0.0f), 100.0f);
  // Shorten caps the duration (never below 1 ms) and still runs.
  EXPECT_FLOAT_EQ(translate_after(ReducedMotion{ReducedMotion::Shorten{0}}, 0.001f), 100.0f);
  // The 1000 ms are capped to 200, so 0.1 s is half way, and the quadratic ease-in gives 0.5 * 0.5
  // = 0.25 of 100. Linearize below gives 50 at its own half way point because the curve is gone.
  EXPECT_FLOAT_EQ(translate_after(ReducedMotion{ReducedMotion::Shorten{200}}, 0.1f), 25.0f);
  // Linearize drops the curve.
  EXPECT_FLOAT_EQ(translate_after(ReducedMotion{ReducedMotion::Linearize{}}, 0.5f), 50.0f);
  const theme::Theme theme;
  // Builds the runs without an animator to read the duration itself. Specs hold milliseconds and
  // the tween holds seconds, so the 1 ms floor appears as 0.001.
  const std::vector<KeyframeRun> runs =
      build_keyframe_runs(std::vector{slide(ReducedMotion{ReducedMotion::Shorten{0}})}, theme, true);
  EXPECT_FLOAT_EQ(runs[0].tween.duration, 0.001f);
  // Without reduce motion every policy runs its keyframes as written.
  LayoutAnimator normal;
  // Half way through the full second, the curve still applies and gives 25 where the linearized
  // run gave 50.
  frame(normal, one_node({slide(ReducedMotion{ReducedMotion::Linearize{}})}), 0.0f);
  EXPECT_FLOAT_EQ(transform_of(frame(normal, one_node({slide(ReducedMotion{ReducedMotion::Linearize{}})}), 0.5f))
                      .translate[0],
                  25.0f);
}

TEST(Keyframes, TrackValuesUseUsableTimesElseEvenSpacing) {
  const std::vector<MotionCurve> curves{linear(), MotionCurve{MotionCurve::In{EasingFamily::Back}},
                                        MotionCurve{MotionCurve::Steps{3, StepPosition::Start}},
                                        MotionCurve{MotionCurve::CubicBezier{0.42f, 0.0f, 1.0f, 1.0f}}};
  for (const MotionCurve& curve : curves) {
    // The curve is applied within each segment, not across the whole track, so at a keyframe's own
    // time the value is that keyframe's. Applied across the track, the three-step curve would turn
    // 0.5 into 2/3 and miss the 10.
    EXPECT_FLOAT_EQ(*track_value(track(0, {0.0f, 10.0f, 0.0f}, {0.0f, 0.5f, 1.0f}), curve, 0.5f), 10.0f);
  }
  struct Case {
    std::vector<float> values;
    std::vector<float> times;
    float h;
    std::optional<float> expected;
  };
  // Unusable times are dropped as a whole, not repaired. Three values are then spaced at 0, 0.5
  // and 1, so 0.75 lies half way from 10 to 30 and gives 20. With usable times 0, 0.5 and 0.8, the
  // same 20 is reached at 0.65. Outside the given times the nearest end value holds, and a single
  // value holds everywhere.
  const std::vector<Case> cases{
      {{}, {}, 0.5f, std::nullopt},
      {{7.0f}, {}, 0.9f, 7.0f},
      {{0.0f, 10.0f, 30.0f}, {0.0f, 0.7f}, 0.75f, 20.0f},            // too few times: evenly spaced
      {{0.0f, 10.0f, 30.0f}, {0.0f, 0.7f, 0.5f}, 0.75f, 20.0f},      // decreasing times
      {{0.0f, 10.0f, 30.0f}, {0.0f, 0.7f, 1.5f}, 0.75f, 20.0f},      // a time above 1
      {{0.0f, 10.0f, 30.0f}, {0.2f, 0.6f, 1.0f}, 0.1f, 0.0f},        // before the first time
      {{0.0f, 10.0f, 30.0f}, {0.0f, 0.5f, 0.8f}, 0.65f, 20.0f},      // inside the second segment
      {{0.0f, 10.0f, 30.0f}, {0.0f, 0.5f, 0.8f}, 0.9f, 30.0f},       // beyond the last time
      {{0.0f, 10.0f, 30.0f}, {}, 1.0f, 30.0f},
  };
  for (const Case& c : cases) {
    const std::optional<float> value = track_value(track(0, c.values, c.times), linear(), c.h);
    // This has to be an ASSERT: past it both optionals are known to agree, so testing value alone
    // is enough before both are dereferenced.
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.h;
    if (value) {
      EXPECT_NEAR(*value, *c.expected, 1e-4f) << c.h;
    }
  }
}

TEST(Keyframes, ADelayStaggerStartsEachChildLaterAndLeavesTheListAlone) {
  KeyframeSpec stagger = keyframes(100, {track(kOpacityCode, {0.0f, 1.0f})});
  // A stagger on the list's spec hands the animation to the children: child i gets a copy that is
  // delayed by a further 50 * i ms.
  stagger.delay_stagger = 50;
  auto tree = [&] {
    std::vector<LayoutNode> items;
    for (int i = 0; i < 4; ++i) items.push_back(node("item" + std::to_string(i), 0, 10.0f * i, 10, 10));
    return std::vector{node("list", 0, 0, 100, 100, std::move(items), {motion_entry(with_keyframes({stagger}))})};
  };
  AnimatorFrame collected;
  collect_motion_inputs(tree(), collected);
  // The list comes first, followed by its four children in order. Its own keyframes are empty
  // because the staggered spec was passed down, which is why the loop reads from index i + 1.
  ASSERT_EQ(collected.inputs.size(), 5u);
  EXPECT_TRUE(collected.inputs[0].keyframes.empty());
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(collected.inputs[i + 1].keyframes.at(0).delay, 50u * i);
    // The copy has the stagger already worked into its delay and no longer carries it, so it is an
    // ordinary delayed spec on the child.
    EXPECT_FALSE(collected.inputs[i + 1].keyframes.at(0).delay_stagger.has_value());
  }

  // The delay saturates instead of wrapping around.
  KeyframeSpec late = stagger;
  // Child 20 adds 20 * 50 = 1000 ms, which makes 4294968000 and exceeds the 32-bit maximum of
  // 4294967295. Wrapping around would leave a delay of 704 ms and start a late child almost at
  // once.
  late.delay = 4'294'967'000u;
  std::vector<KeyframeSpec> copies;
  append_staggered_copies(std::vector{late}, 20, copies);
  EXPECT_EQ(copies.at(0).delay, 4'294'967'295u);

  LayoutAnimator animator;
  frame(animator, tree(), 0.0f);
  std::vector<LayoutNode> laid = tree();
  // Taken before the animator runs on this same tree, so an equal identity afterwards shows that
  // the list's style was not replaced.
  const void* list_style = laid[0].style.identity();
  run_animator(animator, laid, 0.075f);
  EXPECT_EQ(laid[0].style.identity(), list_style);
  // At 75 ms the delays of 0, 50, 100 and 150 leave 75, 25, 0 and 0 ms of a 100 ms fade. Children
  // still waiting show the first keyframe, opacity 0, and not their unanimated opacity.
  const std::vector<float> expected{0.75f, 0.25f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(opacity_of(laid[0].children[i]), expected[i], 1e-5f) << i;
}

TEST(Keyframes, ARangeStaggerShiftsEachChildsTriggerRange) {
  KeyframeSpec scroll = keyframes(100, {track(kOpacityCode, {0.0f, 1.0f})});
  scroll.trigger = KeyframeTrigger{KeyframeTrigger::ScrollRange{0.0f, 40.0f}};
  scroll.range_stagger = 10.0f;
  // The copy is made after range_stagger is set, so both specs carry the stagger of 10.
  KeyframeSpec view = scroll;
  view.trigger = KeyframeTrigger{KeyframeTrigger::View{ViewRange{5.0f, 0, 50.0f, 1}}};
  std::vector<LayoutNode> items{node("a", 0, 0, 10, 10), node("b", 0, 10, 10, 10), node("c", 0, 20, 10, 10)};
  const std::vector<LayoutNode> roots{
      node("list", 0, 0, 100, 100, std::move(items), {motion_entry(with_keyframes({scroll, view}))})};
  AnimatorFrame collected;
  collect_motion_inputs(roots, collected);
  ASSERT_EQ(collected.inputs.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<KeyframeSpec>& specs = collected.inputs[i + 1].keyframes;
    // Start and end move together, so each range keeps its width: the third child's scroll range
    // is 20 to 60 and its view range 25 to 70. The two integer fields of ViewRange stay as they
    // are.
    const float shift = 10.0f * static_cast<float>(i);
    EXPECT_EQ(std::get<KeyframeTrigger::ScrollRange>(specs.at(0).trigger.value),
              (KeyframeTrigger::ScrollRange{shift, 40.0f + shift}));
    EXPECT_EQ(std::get<KeyframeTrigger::View>(specs.at(1).trigger.value).value,
              (ViewRange{5.0f + shift, 0, 50.0f + shift, 1}));
    EXPECT_FALSE(specs.at(1).range_stagger.has_value());
  }
}

// A scroll container 0..100 whose content reaches 300 before scrolling, scrolled by `offset`,
// holding a node `inner` 20 high at `top` (already scrolled) with the given specs.
std::vector<LayoutNode> scrolled(float offset, float top, std::vector<KeyframeSpec> specs, bool named = false) {
  ElementMotion motion = with_keyframes(std::move(specs));
  // Positions in the tree are already scrolled, so tail ends at 300 - offset, and adding the
  // offset back gives the 300 of content. With a viewport of 100 that leaves 200 to scroll, the
  // divisor behind the expected scroll progress.
  std::vector<LayoutNode> content{node("inner", 0, top, 50, 20, {}, {motion_entry(std::move(motion))}),
                                  node("tail", 0, 280 - offset, 50, 20)};
  LayoutNode container =
      laid_node(ElementKind{ElementKind::Scroll{offset}}, "scroller", 0, 0, 100, 100, std::move(content));
  // The name goes on the scroller, an ancestor of inner, because a Named trigger looks up a
  // timeline that another node carries.
  if (named) {
    ElementMotion names;
    names.timeline_name = "hero";
    container.style = vesk_ui::testing::style_of({motion_entry(std::move(names))});
  }
  return std::vector{node("root", 0, 0, 100, 100, {std::move(container)})};
}

// Returns the progress of the first spec on the node with this key. An empty result stands for a
// trigger whose timeline was not found.
std::optional<float> progress_of(const std::vector<LayoutNode>& roots, std::string_view key) {
  AnimatorFrame collected;
  // The timelines are put into the frame before the inputs are collected, so that a Named trigger
  // has something to be resolved against.
  collected.timelines = collect_timelines(roots);
  collect_motion_inputs(roots, collected);
  for (const NodeMotionInput& input : collected.inputs) {
    if (text_of(input.key) == key) return input.progress.at(0);
  }
  // A missing node also returns an empty optional, which the unknown timeline case expects. The
  // recorded failure keeps a mistyped key from passing as that result.
  ADD_FAILURE() << "no input for " << key;
  return std::nullopt;
}

// The progress tests look at the collected input and never at the opacity, so the track only has
// to exist.
KeyframeSpec triggered(KeyframeTrigger trigger) {
  KeyframeSpec spec = keyframes(100, {track(kOpacityCode, {0.0f, 1.0f})});
  spec.trigger = std::move(trigger);
  return spec;
}

TEST(KeyframeTimelines, ProgressOfEachTriggerForm) {
  const KeyframeTrigger scroll_all{KeyframeTrigger::ScrollRange{0.0f, 100.0f}};
  // Start and end are equal, so there is no width to divide by and progress jumps from 0 to 1
  // instead. Offsets 90 and 110 of 200 are 45 and 55 percent, one on each side of the jump.
  const KeyframeTrigger scroll_middle{KeyframeTrigger::ScrollRange{50.0f, 50.0f}};
  // Covers the whole passage through the viewport, from entering at the bottom to leaving at the
  // top. For inner that is 100 + 20 = 120 of travel: at top 40 it has made 100 - 40 = 60, or 0.5.
  // At 150 and -30 the result is clamped to 0 and 1.
  const KeyframeTrigger cover{KeyframeTrigger::View{ViewRange{0.0f, 0, 100.0f, 0}}};
  struct Case {
    const char* name;
    std::vector<LayoutNode> roots;
    const char* key;
    // Empty means the trigger has no progress at all, which differs from 0: a scroll range outside
    // any scroller yields 0, while a name that no node carries yields nothing.
    std::optional<float> expected;
  };
  const std::vector<Case> cases{
      {"scroll range outside a scroller", one_node({triggered(scroll_all)}), "n", 0.0f},
      {"scroll range, a fifth scrolled", scrolled(40, 0, {triggered(scroll_all)}), "inner", 0.2f},
      {"flat range before the middle", scrolled(90, 0, {triggered(scroll_middle)}), "inner", 0.0f},
      {"flat range past the middle", scrolled(110, 0, {triggered(scroll_middle)}), "inner", 1.0f},
      {"view range below the viewport", scrolled(0, 150, {triggered(cover)}), "inner", 0.0f},
      {"view range half way", scrolled(0, 40, {triggered(cover)}), "inner", 0.5f},
      {"view range left above", scrolled(0, -30, {triggered(cover)}), "inner", 1.0f},
      {"named timeline on an ancestor",
       scrolled(0, 40, {triggered(KeyframeTrigger{KeyframeTrigger::Named{"hero", ViewRange{0.0f, 0, 100.0f, 0}}})}, true),
       // The scroller lives in the root's band 0..100 at 0..100: travel 100 of 200.
       "inner", 0.5f},
      {"named timeline nobody carries",
       one_node({triggered(KeyframeTrigger{KeyframeTrigger::Named{"nowhere", ViewRange{}}})}), "n", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<float> progress = progress_of(c.roots, c.key);
    if (c.expected) {
      ASSERT_TRUE(progress.has_value()) << c.name;
      EXPECT_FLOAT_EQ(*progress, *c.expected) << c.name;
    } else {
      EXPECT_FALSE(progress.has_value()) << c.name;
    }
  }
}

TEST(KeyframeTimelines, ASkippedTriggerLeavesTheNodeAndADelayedRunUsesOnlyTheTimeBeyondItsDelay) {
  const KeyframeSpec nowhere =
      triggered(KeyframeTrigger{KeyframeTrigger::Named{"nowhere", ViewRange{0.0f, 0, 100.0f, 0}}});
  LayoutAnimator animator;
  std::vector<LayoutNode> laid = one_node({nowhere});
  const void* style = laid[0].style.identity();
  // The animator runs in place on laid, so the identity compared afterwards belongs to the same
  // node. A trigger without a timeline must not even write the first keyframe.
  run_animator(animator, laid, 0.05f);
  EXPECT_EQ(laid[0].style.identity(), style);

  KeyframeSpec delayed = keyframes(100, {track(kTranslateXCode, {0.0f, 100.0f})});
  delayed.delay = 100;
  LayoutAnimator timed;
  frame(timed, one_node({delayed}), 0.0f);
  // 60 of the 100 ms delay have passed, so the first keyframe is shown and 40 ms remain.
  EXPECT_FLOAT_EQ(transform_of(frame(timed, one_node({delayed}), 0.06f)).translate[0], 0.0f);
  // Time never runs backwards: a negative dt leaves the remaining delay as it was.
  frame(timed, one_node({delayed}), -0.5f);
  EXPECT_NEAR(timed.nodes.at("n").runs.at(0).remaining_delay, 0.04f, 1e-6f);
  // The 90 ms first use up the remaining 40 ms of delay, and the other 50 ms are half of the 100
  // ms slide. Dropping that surplus would show 0 here.
  EXPECT_NEAR(transform_of(frame(timed, one_node({delayed}), 0.09f)).translate[0], 50.0f, 1e-3f);
}

TEST(KeyframeEffects, CodesDriveTheParameterOfTheirEffectKindOnly) {
  // The order matters, because tracks address effects by index: 0 is the blur and 1 is the shadow.
  const EffectList effects{Effect{Effect::Blur{4.0f}}, Effect{Effect::DropShadow{Shadow{1.0f, 1.0f, 2.0f, {}}}}};
  auto at_half = [&](std::vector<KeyframeTrack> tracks) {
    LayoutAnimator animator;
    const KeyframeSpec spec = keyframes(100, std::move(tracks));
    frame(animator, one_node({spec}, {style_entry<41>(effects)}), 0.0f);
    return frame(animator, one_node({spec}, {style_entry<41>(effects)}), 0.05f);
  };
  // The last argument of track is the effect index, and the code is read according to that
  // effect's kind. Code 2 is the radius on the blur, half way from 4 to 8, but the blur amount on
  // the shadow, half way from 2 to 6. Code 0 is the shadow's dx.
  const std::vector<LayoutNode> driven =
      at_half({track(2, {4.0f, 8.0f}, {}, 0), track(2, {2.0f, 6.0f}, {}, 1), track(0, {1.0f, 3.0f}, {}, 1)});
  const EffectList& written = driven[0].style.effects();
  EXPECT_FLOAT_EQ(std::get<Effect::Blur>(written[0].value).radius, 6.0f);
  EXPECT_FLOAT_EQ(std::get<Effect::DropShadow>(written[1].value).value.blur, 4.0f);
  EXPECT_FLOAT_EQ(std::get<Effect::DropShadow>(written[1].value).value.dx, 2.0f);

  // Effect index 3 of two, spread on a blur, a shadow code on a blur, codes from 24 on.
  const std::vector<LayoutNode> untouched = at_half({track(2, {4.0f, 8.0f}, {}, 3), track(3, {0.0f, 5.0f}, {}, 0),
                                                     track(0, {0.0f, 5.0f}, {}, 0), track(24, {0.0f, 5.0f}, {}, 0),
                                                     track(200, {0.0f, 5.0f}, {}, 1)});
  // Transform and opacity are checked as well, so a track that fits no effect parameter is dropped
  // and does not fall back to driving a property of the node.
  EXPECT_EQ(untouched[0].style.effects(), effects);
  EXPECT_EQ(untouched[0].style.transform(), Transform2d{});
  EXPECT_FALSE(untouched[0].style.opacity().has_value());
}

TEST(KeyframeRuns, ANodesThemeSetsTheTokensAndAChangedThemeRestartsItsRuns) {
  KeyframeSpec spec = keyframes(0, {track(kTranslateXCode, {0.0f, 100.0f})});
  // The token replaces the 0 ms given above, so the length is known only once a theme is applied.
  spec.duration = MotionDuration{MotionDuration::Token{DurationToken::Normal}};
  auto tree = [&](std::uint32_t normal_ms) {
    // Every call allocates a new Theme, so a run that continues across frames shows that the
    // tokens are compared by value and not by the handle's address.
    auto theme = std::make_shared<theme::Theme>();
    theme->duration_normal = normal_ms;
    LayoutNode inner = node("inner", 0, 0, 10, 10, {}, {motion_entry(with_keyframes({spec}))});
    // The theme sits on the parent while the keyframes are on inner, so the token has to be
    // resolved through the theme inherited from above.
    return std::vector{node("themed", 0, 0, 100, 100, {std::move(inner)},
                            {style_entry<95>(ThemeHandle(std::move(theme)))})};
  };
  LayoutAnimator animator;
  frame(animator, tree(400), 0.0f);
  EXPECT_FLOAT_EQ(animator.nodes.at("inner").runs.at(0).tween.duration, 0.4f);
  EXPECT_FLOAT_EQ(find(frame(animator, tree(400), 0.1f), "inner")->style.transform().translate[0], 25.0f);
  // The same tokens keep the run going; other tokens rebuild it from the start.
  EXPECT_FLOAT_EQ(find(frame(animator, tree(400), 0.1f), "inner")->style.transform().translate[0], 50.0f);
  // The rebuilt run starts at 0 and takes this frame's 0.2 s of 0.8 s, which gives 25. Had the
  // earlier 0.2 s been kept, it would be at 50.
  EXPECT_FLOAT_EQ(find(frame(animator, tree(800), 0.2f), "inner")->style.transform().translate[0], 25.0f);
}

}  // namespace
