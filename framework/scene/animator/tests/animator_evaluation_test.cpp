// An animator's frame: state times under the animator's and layers' speeds, cross-fades on real
// time, the finished event, markers judged in the dominant clip's time, and the building calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/scene/animator/animator_evaluation.h"

namespace animator_evaluation_test {

using vesk_anim::AnimMotion;
using vesk_scene::animator::AnimationMarker;
using vesk_scene::animator::Animator;
using vesk_scene::animator::AnimatorEvent;
using vesk_scene::animator::Easing;
using vesk_scene::animator::evaluate_animator;
namespace event = vesk_scene::animator::animator_event;

// Clips without tracks: evaluation reads only their names and durations.
struct Library {
  // The order fixes the clip indices that marker events report: "one" is 0, "two" is 1 and "other"
  // is 2.
  std::vector<vesk_anim::AnimClip> clips = {{.name = "one", .duration = 1.0f},
                                            {.name = "two", .duration = 2.0f},
                                            {.name = "other", .duration = 1.0f}};
  vesk_anim::AnimatorSource source() const { return vesk_anim::LibrarySource{.clips = clips}; }
};

AnimMotion clip(const char* name) { return vesk_anim::Clip{vesk_anim::ClipName{name}}; }

AnimationMarker marker(const char* clip_name, const char* name, float time) {
  return {.clip = vesk_anim::ClipName{clip_name}, .name = name, .time = time, .value = time * 10.0f};
}

// Keeps the order in which the events were queued and leaves out the finished ones.
std::vector<std::string> marker_names(const std::vector<AnimatorEvent>& events) {
  std::vector<std::string> out;
  for (const AnimatorEvent& e : events) {
    if (const auto* m = std::get_if<event::Marker>(&e)) out.push_back(m->name);
  }
  return out;
}

TEST(AnimatorEvaluation, SpeedZeroFreezesTimesAndMarkersWhileTheCrossFadeRunsOnRealTime) {
  const Library lib;
  struct Case {
    float animator_speed;
    float layer_speed;
  };
  for (const Case c : {Case{0.0f, 1.0f}, Case{1.0f, 0.0f}}) {
    // The marker sits just past the starting time of 0.5, so even a small advance within the half
    // second would fire it.
    Animator animator{.markers = {marker("one", "mid", 0.55f)}, .speed = c.animator_speed};
    animator.play(0, clip("one"), true);
    animator.layers[0].states[0].time = 0.5f;
    animator.layers[0].speed = c.layer_speed;
    animator.cross_fade(0, clip("two"), 1.0f, Easing::Linear);
    // Half of the one-second fade passes, so both weights are 0.5, while either zero speed makes
    // the states' step 0.
    evaluate_animator(animator, lib.source(), 0.5f);
    const auto& states = animator.layers[0].states;
    ASSERT_EQ(states.size(), 2u) << c.animator_speed;
    EXPECT_EQ(states[0].time, 0.5f);
    EXPECT_EQ(states[1].time, 0.0f);
    EXPECT_FLOAT_EQ(states[0].weight, 0.5f);
    EXPECT_FLOAT_EQ(states[1].weight, 0.5f);
    EXPECT_TRUE(animator.events.empty());
  }
}

TEST(AnimatorEvaluation, NegativeSpeedWrapsALoopAndClampsAOneShotAtZeroWithoutFinishing) {
  const Library lib;
  struct Case {
    bool looping;
    float expected_time;
  };
  // From 0.2 the step of -0.5 leads to -0.3. The loop adds the clip's length of 1 and gets 0.7;
  // the one-shot stops at 0, and only reaching the far end counts as finishing.
  for (const Case c : {Case{true, 0.7f}, Case{false, 0.0f}}) {
    Animator animator{.speed = -1.0f};
    animator.play(0, clip("one"), c.looping);
    animator.layers[0].states[0].time = 0.2f;
    evaluate_animator(animator, lib.source(), 0.5f);
    EXPECT_FLOAT_EQ(animator.layers[0].states[0].time, c.expected_time) << c.looping;
    EXPECT_FALSE(animator.layers[0].states[0].finished);
    EXPECT_TRUE(animator.events.empty());
  }
}

TEST(AnimatorEvaluation, AOneShotFinishesOnceAndHoldsItsEnd) {
  const Library lib;
  Animator animator;
  animator.play(0, clip("one"), false);
  evaluate_animator(animator, lib.source(), 0.6f);
  EXPECT_TRUE(animator.events.empty());
  // The time would be 1.2, past the clip's length of 1, so it is held at 1 and the event is
  // queued. The third step lands past the end again, but the state is already marked finished.
  evaluate_animator(animator, lib.source(), 0.6f);
  EXPECT_EQ(animator.take_events(), std::vector<AnimatorEvent>{event::Finished{.layer = 0}});
  EXPECT_EQ(animator.layers[0].states[0].time, 1.0f);
  evaluate_animator(animator, lib.source(), 0.6f);
  EXPECT_TRUE(animator.events.empty()) << "reported once";
  EXPECT_EQ(animator.layers[0].states[0].time, 1.0f);
}

TEST(AnimatorEvaluation, ACrossFadeWithoutLengthCompletesInItsFirstFrame) {
  const Library lib;
  // cross_fade stores both lengths as 0, which evaluation treats as full progress whatever the
  // frame step.
  for (const float duration : {0.0f, -1.0f}) {
    Animator animator;
    animator.play(0, clip("one"), true);
    animator.cross_fade(0, clip("two"), duration, Easing::Smoothstep);
    evaluate_animator(animator, lib.source(), 0.016f);
    const auto& layer = animator.layers[0];
    ASSERT_EQ(layer.states.size(), 1u) << duration;
    EXPECT_EQ(layer.states[0].motion, clip("two"));
    EXPECT_EQ(layer.states[0].weight, 1.0f);
    EXPECT_EQ(layer.fade_easing, vesk_anim::kNoCrossFade);
  }
}

TEST(AnimatorEvaluation, AFadeOverThreeStatesScalesBothOldOnesFromTheirStartWeights) {
  const Library lib;
  Animator animator;
  animator.play(0, clip("one"), true);
  animator.cross_fade(0, clip("two"), 1.0f, Easing::Linear);
  evaluate_animator(animator, lib.source(), 0.5f);
  // Set before the next cross_fade, which copies the flag into the outgoing state.
  animator.layers[0].looping = false;  // the second state plays once
  animator.cross_fade(0, clip("other"), 1.0f, Easing::Linear);
  // Refers to the vector and not to its elements, so it stays valid while states are erased;
  // adding a layer would invalidate it.
  const auto& states = animator.layers[0].states;
  ASSERT_EQ(states.size(), 3u);
  EXPECT_TRUE(states[0].looping);
  EXPECT_FALSE(states[1].looping) << "the outgoing state keeps the layer's flag";

  // The first fade was left half done, so both old states start the second at 0.5. A quarter of
  // the way through they are at 0.5 * 0.75 = 0.375.
  evaluate_animator(animator, lib.source(), 0.25f);
  EXPECT_FLOAT_EQ(states[0].weight, 0.375f);
  EXPECT_FLOAT_EQ(states[1].weight, 0.375f);
  EXPECT_FLOAT_EQ(states[2].weight, 0.25f);
  // Brings the elapsed time to the full second, which removes the two old states.
  evaluate_animator(animator, lib.source(), 0.75f);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].motion, clip("other"));
  EXPECT_EQ(states[0].weight, 1.0f);
}

TEST(AnimatorEvaluation, EasingCurvesShapeTheIncomingWeight) {
  const Library lib;
  struct Case {
    Easing easing;
    float weight_at_quarter;
  };
  // Half a second of a two-second fade gives t = 0.25. Smoothstep is then 0.0625 * 2.5 = 0.15625,
  // ease-in is 0.25 * 0.25 = 0.0625 and ease-out is 0.25 * 1.75 = 0.4375.
  for (const Case c : {Case{Easing::Linear, 0.25f}, Case{Easing::Smoothstep, 0.15625f}, Case{Easing::EaseIn, 0.0625f},
                       Case{Easing::EaseOut, 0.4375f}}) {
    Animator animator;
    animator.play(0, clip("one"), true);
    animator.cross_fade(0, clip("two"), 2.0f, c.easing);
    evaluate_animator(animator, lib.source(), 0.5f);
    EXPECT_FLOAT_EQ(animator.layers[0].states[1].weight, c.weight_at_quarter) << static_cast<int>(c.easing);
    EXPECT_FLOAT_EQ(animator.layers[0].states[0].weight, 1.0f - c.weight_at_quarter);
  }
}

TEST(AnimatorEvaluation, MarkersFireAcrossALoopsWrapInListOrderAndNeverTwice) {
  const Library lib;
  // The list puts "early" before "late", although playback from 0.8 passes 0.9 first; events
  // follow the list. The marker on "other" lies within the span too, but that clip is not playing.
  Animator animator{.markers = {marker("one", "early", 0.1f), marker("other", "elsewhere", 0.95f),
                                marker("one", "late", 0.9f)}};
  animator.play(0, clip("one"), true);
  animator.layers[0].states[0].time = 0.8f;
  // 0.8 + 0.4 = 1.2 wraps to 0.2, so the frame covers the times after 0.8 and those up to 0.2.
  evaluate_animator(animator, lib.source(), 0.4f);
  EXPECT_FLOAT_EQ(animator.layers[0].states[0].time, 0.2f);
  const std::vector<AnimatorEvent> events = animator.take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], AnimatorEvent(event::Marker{.name = "early", .time = 0.1f, .value = 1.0f, .layer = 0, .clip = 0}));
  EXPECT_EQ(marker_names(events), (std::vector<std::string>{"early", "late"}));

  // Put back by hand so that the next two steps cover 0 to 0.1 and 0.1 to 0.2. The shared boundary
  // belongs to the first step alone.
  animator.layers[0].states[0].time = 0.0f;
  evaluate_animator(animator, lib.source(), 0.1f);  // ends exactly on "early"
  evaluate_animator(animator, lib.source(), 0.1f);  // starts on it
  EXPECT_EQ(marker_names(animator.take_events()), std::vector<std::string>{"early"});
}

TEST(AnimatorEvaluation, ABlendSpaceFiresOnlyTheDominantClipsMarkersInThatClipsTime) {
  const Library lib;
  struct Case {
    const char* second;  // the clip at position 1, beside "one" at 0
    float h;
    float dt;
    const char* fired;
    std::uint64_t clip;
  };
  // h = 0.75 over "one" and "two": weights 0.25 and 0.75, weighted duration 1.75, so 0.875 s is
  // 1.0 in "two"'s time. h = 0.5 over "one" and "other" ties, and the later entry leads.
  for (const Case& c : {Case{"two", 0.75f, 0.875f, "two's", 1}, Case{"other", 0.5f, 0.5f, "other's", 2}}) {
    // In both cases the step also carries "one" from 0 to 0.5 in its own time, past its marker at
    // 0.4. A single event therefore shows that the weaker clip's markers are ignored.
    Animator animator{.markers = {marker("one", "one's", 0.4f), marker("two", "two's", 1.0f),
                                  marker("other", "other's", 0.5f)}};
    animator.play(0,
                  vesk_anim::BlendSpace1d{.samples = {{.clip_name = "one", .position = 0.0f},
                                                      {.clip_name = c.second, .position = 1.0f}}},
                  true);
    // Comes after play, which leaves the layer's parameters as they are; evaluation reads them
    // when it samples the blend space.
    animator.set_params(0, {.x = c.h});
    evaluate_animator(animator, lib.source(), c.dt);
    const std::vector<AnimatorEvent> events = animator.take_events();
    ASSERT_EQ(events.size(), 1u) << c.second;
    EXPECT_EQ(std::get<event::Marker>(events[0]).name, c.fired);
    EXPECT_EQ(std::get<event::Marker>(events[0]).clip, c.clip);
  }
}

TEST(AnimatorEvaluation, AMotionWithoutClipsNeitherAdvancesNorFires) {
  const Library lib;
  // The marker names the same absent clip as the motion, so there is no length to measure against
  // and nothing to fire.
  Animator animator{.markers = {marker("missing", "never", 0.0f)}};
  animator.play(0, clip("missing"), false);
  animator.layers[0].states[0].time = 0.3f;
  // The state has no positive duration, so its step returns before touching the time or the
  // finished flag.
  evaluate_animator(animator, lib.source(), 1.0f);
  EXPECT_EQ(animator.layers[0].states[0].time, 0.3f);
  EXPECT_FALSE(animator.layers[0].states[0].finished);
  EXPECT_TRUE(animator.events.empty());
}

TEST(AnimatorEvaluation, PlayReplacesTheLayersStatesAndAddsMissingLayers) {
  Animator animator;
  animator.play(0, clip("one"), true);
  animator.cross_fade(0, clip("two"), 1.0f, Easing::EaseIn);
  // Called in the middle of a cross-fade; the single state found below shows that both fading
  // states were dropped.
  animator.play(0, clip("other"), false);
  // Skips an index on purpose: layer 1 is created along the way, without states and at its default
  // weight.
  animator.play(2, clip("one"), true);
  ASSERT_EQ(animator.layers.size(), 3u);
  EXPECT_EQ(animator.layers[0].states,
            (std::vector<vesk_anim::AnimatorState>{{.motion = clip("other"), .weight = 1.0f, .fade_start_weight = 1.0f}}));
  EXPECT_EQ(animator.layers[0].fade_easing, vesk_anim::kNoCrossFade);
  EXPECT_FALSE(animator.layers[0].looping);
  EXPECT_TRUE(animator.layers[1].states.empty());
  EXPECT_EQ(animator.layers[1].weight, 1.0f);
}

}  // namespace animator_evaluation_test
