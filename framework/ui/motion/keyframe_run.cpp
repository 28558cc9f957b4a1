/*
 * Turns keyframe specs into running clocks and their tracks into values. Each frame the clocks are
 * advanced, or given their progress from outside, and evaluation then maps every run's progress
 * through its tracks. Duration, curve and repeat are resolved once, when a run is built, so a run
 * has to be rebuilt when its spec or the theme's motion values change. Reduce motion acts at all
 * three points: building, advancing and evaluating.
 */
#include "framework/ui/motion/keyframe_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/base/overloaded.h"
#include "framework/ui/motion/ease.h"
#include "framework/ui/motion/motion_tokens.h"

namespace vesk_ui {

namespace {

// Codes below the visual ones name effect parameters.
constexpr std::uint8_t kFirstVisualCode = static_cast<std::uint8_t>(kEffectParamCount);
// With effect codes 0 to 17 and six visual values, the visual codes are 18 to 23.
constexpr std::uint8_t kLastVisualCode = kFirstVisualCode + kVisualChannelCount - 1;

bool is_time_trigger(const KeyframeSpec& spec) {
  return std::holds_alternative<KeyframeTrigger::Time>(spec.trigger.value);
}

std::uint32_t staggered_delay(std::uint32_t delay, std::uint32_t step, std::size_t index) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
  // Dividing first keeps the test itself from overflowing. Delay 100 with step 50 gives child 3 a
  // delay of 250; a sum beyond 32 bits stays at the maximum instead of wrapping to a short delay.
  if (index != 0 && step > (max - delay) / index) return static_cast<std::uint32_t>(max);
  return static_cast<std::uint32_t>(delay + static_cast<std::uint64_t>(step) * index);
}

void shift_range(KeyframeTrigger& trigger, float shift) {
  std::visit(vesk::Overloaded{
                 [](KeyframeTrigger::Time&) {},
                 [&](KeyframeTrigger::ScrollRange& range) {
                   range.start += shift;
                   range.end += shift;
                 },
                 [&](KeyframeTrigger::View& view) {
                   view.value.start += shift;
                   view.value.end += shift;
                 },
                 [&](KeyframeTrigger::Named& named) {
                   named.range.start += shift;
                   named.range.end += shift;
                 },
             },
             trigger.value);
}

TweenRepeat repeat_of(std::uint8_t repeat) {
  return repeat == 1 ? TweenRepeat::Loop : repeat == 2 ? TweenRepeat::Alternate : TweenRepeat::Once;
}

// Equal neighbouring times are accepted and make a jump. One bad entry rejects the whole list, and
// track_value then spaces the values evenly.
bool usable_times(const KeyframeTrack& track) {
  if (track.times.size() != track.values.size()) return false;
  float previous = 0.0f;
  for (const float t : track.times) {
    if (!std::isfinite(t) || t < 0.0f || t > 1.0f || t < previous) return false;
    previous = t;
  }
  return true;
}

// std::clamp would pass a NaN through, and track_value later converts the progress to an index.
float clamp_progress(float progress) { return std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f); }

// Nothing for a run whose trigger has no progress yet.
std::optional<float> run_progress(const KeyframeRun& run, bool reduce_motion) {
  const bool time = is_time_trigger(run.spec);
  if (reduce_motion && run.spec.reduced.policy_code() == 0) {
    // A run frozen by reduce motion shows its end state if it plays once or follows a scroll or
    // view, and its first state if it repeats over time.
    return !time || run.spec.repeat == 0 ? 1.0f : 0.0f;
  }
  if (!time) {
    if (!run.external) return std::nullopt;
    return clamp_progress(*run.external);
  }
  // A waiting run still reports progress 0, so its first values apply during the delay already.
  return run.remaining_delay > 0.0f ? 0.0f : clamp_progress(run.tween.value());
}

}  // namespace

bool is_child_spec(const KeyframeSpec& spec) { return spec.delay_stagger.has_value() || spec.range_stagger.has_value(); }

void append_staggered_copies(std::span<const KeyframeSpec> child_specs, std::size_t index,
                             std::vector<KeyframeSpec>& out) {
  for (const KeyframeSpec& spec : child_specs) {
    KeyframeSpec copy = spec;
    if (copy.delay_stagger) copy.delay = staggered_delay(copy.delay, *copy.delay_stagger, index);
    if (copy.range_stagger) shift_range(copy.trigger, static_cast<float>(index) * *copy.range_stagger);
    // With both flags cleared the copy no longer counts as a child spec and runs on the child
    // itself.
    copy.delay_stagger.reset();
    copy.range_stagger.reset();
    out.push_back(std::move(copy));
  }
}

std::vector<KeyframeRun> build_keyframe_runs(std::span<const KeyframeSpec> specs, const theme::ThemeFields& theme,
                                             bool reduce_motion) {
  std::vector<KeyframeRun> runs;
  runs.reserve(specs.size());
  for (const KeyframeSpec& spec : specs) {
    std::uint32_t ms = resolve_duration_ms(spec.duration, theme);
    const std::uint32_t policy = spec.reduced.policy_code();
    if (reduce_motion && policy == 1) ms = std::min(ms, *spec.reduced.shortened_cap_ms());
    KeyframeRun run;
    run.spec = spec;
    run.segment_curve = reduce_motion && policy == 2 ? MotionCurve{MotionCurve::Linear{}} : resolve_curve(spec.curve, theme);
    // The clock stays linear because the curve is applied within each segment; easing here as well
    // would shape the progress twice.
    run.tween.curve = MotionCurve{MotionCurve::Linear{}};
    run.tween.from = 0.0f;
    run.tween.to = 1.0f;
    run.tween.duration = std::max(static_cast<float>(ms) / 1000.0f, 0.0f);
    run.tween.repeat = repeat_of(spec.repeat);
    run.tween.done = run.tween.duration == 0.0f;
    run.remaining_delay = static_cast<float>(spec.delay) / 1000.0f;
    runs.push_back(std::move(run));
  }
  return runs;
}

void set_external_progress(std::vector<KeyframeRun>& runs, std::span<const std::optional<float>> progress) {
  for (std::size_t i = 0; i < runs.size() && i < progress.size(); ++i) runs[i].external = progress[i];
}

void advance_keyframe_runs(std::vector<KeyframeRun>& runs, float dt, bool reduce_motion) {
  for (KeyframeRun& run : runs) {
    if (reduce_motion && run.spec.reduced.policy_code() == 0) continue;
    // Time never runs backwards here: a negative dt would lengthen the delay.
    float rest = std::max(dt, 0.0f);
    // A delay of 0.25 s and a dt of 0.75 s leave 0.5 s for the tween; a dt of 0.125 s only
    // shortens the delay.
    if (run.remaining_delay > 0.0f) {
      const float delay = run.remaining_delay;
      run.remaining_delay = std::max(delay - rest, 0.0f);
      rest -= delay;
      if (!(rest > 0.0f)) continue;
    }
    run.tween.step(rest);
  }
}

std::optional<float> track_value(const KeyframeTrack& track, const MotionCurve& segment_curve, float h) {
  const std::vector<float>& values = track.values;
  const std::size_t n = values.size();
  if (n == 0) return std::nullopt;
  if (n == 1) return values[0];
  if (usable_times(track)) {
    const std::vector<float>& times = track.times;
    if (h <= times[0]) return values[0];
    for (std::size_t i = 0; i + 1 < n; ++i) {
      // The first segment whose end is not before h is taken. With times 0, 0.5, 0.5, 1, h = 0.5
      // ends the first segment at values[1], while anything later starts from values[2].
      if (h > times[i + 1]) continue;
      const float span = times[i + 1] - times[i];
      const float local = span > 0.0f ? ease(segment_curve, (h - times[i]) / span) : 1.0f;
      return values[i] + (values[i + 1] - values[i]) * local;
    }
    return values[n - 1];
  }
  // Without usable times the values are evenly spaced: for three values, h = 0.75 gives v = 1.5,
  // so segment 1 at local progress 0.5. At h = 1, v is 2 and the cap at n - 2 selects segment 1
  // with local progress 1, which keeps values[i + 1] inside the list.
  const float v = static_cast<float>(n - 1) * h;
  const std::size_t i = std::min(static_cast<std::size_t>(std::floor(v)), n - 2);
  const float local = ease(segment_curve, v - static_cast<float>(i));
  return values[i] + (values[i + 1] - values[i]) * local;
}

void evaluate_keyframe_runs(std::span<const KeyframeRun> runs, bool reduce_motion, VisualValues& values,
                            AnimatedEffectParams& params) {
  for (const KeyframeRun& run : runs) {
    const std::optional<float> progress = run_progress(run, reduce_motion);
    if (!progress) continue;
    for (const KeyframeTrack& track : run.spec.tracks) {
      if (track.target > kLastVisualCode) continue;
      const std::optional<float> value = track_value(track, run.segment_curve, *progress);
      // A value that is not finite is dropped, so the number already in place, from the caller or
      // an earlier track, stays.
      if (!value || !std::isfinite(*value)) continue;
      if (track.target >= kFirstVisualCode) {
        values[track.target - kFirstVisualCode] = *value;
      } else {
        record_effect_param(params, AnimatedEffectParam{static_cast<EffectParam>(track.target), track.effect_index, *value});
      }
    }
  }
}

}  // namespace vesk_ui
