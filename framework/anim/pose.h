#pragma once
// A pose: one optional local sample per node or joint, and which of them animation wrote.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/math/transform.h"

namespace vesk_anim {

struct JointSample {
  vesk_math::Quat rotation{};
  std::vector<float> weights{};  // morph-target weights; empty for skeleton joints
  vesk_math::Vec3 translation{};
  vesk_math::Vec3 scale{1.0f, 1.0f, 1.0f};
  friend bool operator==(const JointSample&, const JointSample&) = default;
};

struct AnimPose {
  std::vector<std::optional<JointSample>> samples{};
  std::vector<bool> written{};  // same length as samples
  friend bool operator==(const AnimPose&, const AnimPose&) = default;
};

// The first n rest samples (absent ones stay absent, as does every index past `rest`), nothing
// written.
AnimPose make_pose(std::span<const std::optional<JointSample>> rest, std::size_t n);

// t ≥ 1 copies `from`; otherwise translation and scale lerp, the rotation takes the shorter arc
// and is renormalised, and weights lerp when both lists have the same non-zero length.
void blend_joint(JointSample& into, const JointSample& from, float t);
// Blends every index where both samples are present; written flags are or-ed everywhere.
void blend_pose(AnimPose& into, const AnimPose& from, float t);

// Moves a pose made for one rest pose onto another: a joint at its from_rest value comes out at
// its to_rest value.
struct PoseRemap {
  std::vector<std::uint64_t> joints{};  // pose indices
  std::vector<vesk_math::Transform3d> from_rest{};  // one per joint
  std::vector<vesk_math::Transform3d> to_rest{};    // missing entries count as the identity
  std::vector<std::optional<std::string>> node_names{};  // the model node names it was made for
  friend bool operator==(const PoseRemap&, const PoseRemap&) = default;
};

// Stops the program when from_rest is shorter than joints.
void apply_pose_remap(AnimPose& pose, const PoseRemap& remap);

}  // namespace vesk_anim
