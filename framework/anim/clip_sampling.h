#pragma once
// One clip at one time into a pose, and the whole animator's pose: clips blended per motion,
// states per cross-fade, layers over each other, then the rest-pose remap.
#include <cstdint>
#include <optional>
#include <set>
#include <span>

#include "framework/anim/animator_layer.h"
#include "framework/anim/clip_source.h"
#include "framework/anim/pose.h"

namespace vesk_anim {

// Library clips wrap (a loop's end shows its last frame) or clamp their time and write every
// track's joint; model animations are sampled at `time` as given, channel by channel, skipping
// channels whose node is past the pose or absent from it, and channels whose output kind does not
// fit their path or whose outputs do not hold their keys.
void sample_clip_into(AnimPose& pose, const AnimatorSource& source, std::uint64_t clip, float time);

// What of an animator the pose depends on.
struct AnimatorPoseInputs {
  std::span<const AnimatorLayer> layers{};
  const std::set<std::uint64_t>* pending_writes = nullptr;  // marked written once; may be null
  const PoseRemap* remap = nullptr;                         // may be null
};

AnimPose sample_animator_pose(const AnimatorPoseInputs& animator, const AnimatorSource& source,
                              std::span<const std::optional<JointSample>> rest, std::size_t n);

}  // namespace vesk_anim
