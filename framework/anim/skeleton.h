#pragma once
// A skeleton as a flat list of joints that name their parents by index, and the order that lists
// every parent before its children, which forward kinematics walks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/math/transform.h"

namespace vesk_anim {

struct SkeletonJoint {
  std::string name{};
  std::optional<std::uint16_t> parent{};  // index in the same list; absent for a root
  vesk_math::Transform3d rest{};          // the bind pose's local transform
  friend bool operator==(const SkeletonJoint&, const SkeletonJoint&) = default;
};

struct Skeleton {
  std::vector<SkeletonJoint> joints{};
  friend bool operator==(const Skeleton&, const Skeleton&) = default;
};

struct JointOrderEntry {
  std::optional<std::uint32_t> parent{};  // absent for the entry that starts a tree
  std::uint32_t joint = 0;
  friend bool operator==(const JointOrderEntry&, const JointOrderEntry&) = default;
};

struct JointParent {
  bool has_parent = false;  // the parent is present and names a joint of the list
  std::uint16_t parent = 0;
  friend bool operator==(const JointParent&, const JointParent&) = default;
};

// A joint placed in the world by forward kinematics.
struct WorldTransform {
  vesk_math::Quat rotation{};
  vesk_math::Vec3 position{};
  vesk_math::Vec3 scale{1.0f, 1.0f, 1.0f};
  friend bool operator==(const WorldTransform&, const WorldTransform&) = default;
};

struct JointOrder {
  std::vector<JointOrderEntry> entries{};  // one per joint, parents first
  std::size_t joint_count = 0;
  std::vector<JointParent> parents{};          // by joint index
  std::vector<vesk_math::Quat> rest_rotations{};  // normalised, by joint index
  std::vector<WorldTransform> world{};         // empty, with room for every joint
  friend bool operator==(const JointOrder&, const JointOrder&) = default;
};

// Never fails: a parent index past the list makes a root, and parent cycles are cut open, each
// cycle's joints becoming roots in parent-chain order.
JointOrder order_joints(std::span<const SkeletonJoint> joints);

// Appends, breadth first, every unplaced child of the entries from `start` on (the list is read
// as a queue that grows while it is read). `child_offsets` has one more entry than there are
// joints; the children of joint j are children[child_offsets[j] .. child_offsets[j + 1]).
void expand_breadth_first(std::vector<JointOrderEntry>& entries, std::span<const std::uint32_t> child_offsets,
                          std::span<const std::uint32_t> children, std::vector<bool>& placed, std::size_t start);

std::vector<vesk_math::Transform3d> rest_transforms(std::span<const SkeletonJoint> joints);
std::vector<vesk_math::Transform3d> clone_transforms(std::span<const vesk_math::Transform3d> transforms);

}  // namespace vesk_anim
