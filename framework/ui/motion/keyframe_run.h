#pragma once
// Keyframe animations: the split of a node's specs into its own and those it hands to its children
// (delayed or shifted per child), one run per effective spec with its clock, and the evaluation of
// the runs' tracks onto the six visual values and the effect parameters.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "framework/ui/motion/effect_params.h"
#include "framework/ui/motion/motion_channel.h"
#include "framework/ui/motion/tween.h"
#include "framework/ui/style/motion.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {

struct KeyframeRun {
  KeyframeSpec spec;
  // Linear progress 0 to 1 over the resolved duration, repeating as the keyframe record says.
  Tween tween;
  std::optional<float> external;  // scroll or view progress, for the triggers that are not time
  MotionCurve segment_curve;
  float remaining_delay = 0.0f;  // seconds
  bool operator==(const KeyframeRun&) const = default;
};

// A spec that animates only the copies handed to an element's children.
bool is_child_spec(const KeyframeSpec& spec);
// The copy of each child spec for child number `index`: delayed by index * step (saturating), its
// trigger range shifted by index * step, the stagger flags cleared.
void append_staggered_copies(std::span<const KeyframeSpec> child_specs, std::size_t index,
                             std::vector<KeyframeSpec>& out);

// One run per spec, resolved against the theme. With reduce motion on, policy 1 caps the duration
// and policy 2 runs the segments linearly.
std::vector<KeyframeRun> build_keyframe_runs(std::span<const KeyframeSpec> specs, const theme::ThemeFields& theme,
                                             bool reduce_motion);
// Copies one progress value per run, in order.
void set_external_progress(std::vector<KeyframeRun>& runs, std::span<const std::optional<float>> progress);
// Counts delays down and advances the clocks by dt seconds: only the part of dt beyond a remaining
// delay moves a run. With reduce motion on, the runs that freeze (policy 0) stay where they are.
void advance_keyframe_runs(std::vector<KeyframeRun>& runs, float dt, bool reduce_motion);

// The value of a track at progress `h`, or nothing for a track without values.
std::optional<float> track_value(const KeyframeTrack& track, const MotionCurve& segment_curve, float h);

// Applies the runs in order: visual codes overwrite `values`, effect codes land in `params` (later
// runs and tracks win). A trigger without progress is skipped.
void evaluate_keyframe_runs(std::span<const KeyframeRun> runs, bool reduce_motion, VisualValues& values,
                            AnimatedEffectParams& params);

}  // namespace vesk_ui
