/*
 * Turns a flat joint list into an order with parents before children, whatever the parent indices
 * say. order_joints groups the children by parent, starts a tree at each joint without a usable
 * parent, then cuts open the cycles that no tree reached. Both passes share the `placed` flags and
 * grow their trees with expand_breadth_first, so each joint is listed exactly once.
 */
#include "framework/anim/skeleton.h"

#include <limits>

#include "framework/anim/anim_math.h"
#include "framework/base/fatal.h"

namespace vesk_anim {

namespace {

// Stamps hold the index of the joint a walk began from, so the mark for "not walked yet" must be a
// value no such index takes.
constexpr std::uint32_t kNoStamp = std::numeric_limits<std::uint32_t>::max();

bool has_usable_parent(const SkeletonJoint& joint, std::size_t n) {
  return joint.parent.has_value() && *joint.parent < n;
}

}  // namespace

void expand_breadth_first(std::vector<JointOrderEntry>& entries, std::span<const std::uint32_t> child_offsets,
                          std::span<const std::uint32_t> children, std::vector<bool>& placed, std::size_t start) {
  for (std::size_t read = start; read < entries.size(); ++read) {
    // Copied out, since push_back below may move the entries.
    const std::uint32_t joint = entries[read].joint;
    for (std::uint32_t k = child_offsets[joint]; k < child_offsets[joint + 1]; ++k) {
      const std::uint32_t child = children[k];
      // On a parent cycle a root is also some joint's child; without this test the queue would go
      // round the cycle forever.
      if (placed[child]) continue;
      placed[child] = true;
      entries.push_back({.parent = joint, .joint = child});
    }
  }
}

JointOrder order_joints(std::span<const SkeletonJoint> joints) {
  const std::size_t n = joints.size();
  JointOrder order;
  order.joint_count = n;

  // Children by counting sort, so each parent's children come out in ascending index.
  std::vector<std::uint32_t> offsets(n + 1, 0);
  for (const SkeletonJoint& joint : joints) {
    // Counted one slot late, so that the running sum turns offsets[p] into the start of p's
    // children. If joints 1 and 2 of three have parent 0, the counts {0, 2, 0, 0} become {0, 2, 2,
    // 2} and joint 0 owns children [0, 2).
    if (has_usable_parent(joint, n)) ++offsets[*joint.parent + 1];
  }
  for (std::size_t i = 0; i < n; ++i) offsets[i + 1] += offsets[i];
  std::vector<std::uint32_t> children(offsets[n]);
  // Write cursors that advance as children are stored; `offsets` itself must stay intact for the
  // expansions.
  std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (has_usable_parent(joints[i], n)) children[fill[*joints[i].parent]++] = static_cast<std::uint32_t>(i);
  }

  std::vector<bool> placed(n, false);
  order.entries.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (has_usable_parent(joints[i], n)) continue;
    placed[i] = true;
    order.entries.push_back({.parent = std::nullopt, .joint = static_cast<std::uint32_t>(i)});
    expand_breadth_first(order.entries, offsets, children, placed, order.entries.size() - 1);
  }

  // What is left lies on a parent cycle or below one: find a joint on the cycle, make every cycle
  // joint a root, then hang the rest below them.
  std::vector<std::uint32_t> stamp(n, kNoStamp);
  for (std::size_t i = 0; i < n; ++i) {
    if (placed[i]) continue;
    std::size_t walk = i;
    // The first joint met twice in one walk is on the cycle. If the parents of 0, 1 and 2 are 1, 2
    // and 1, the walk from 0 goes 0, 1, 2 and stops at 1; joints 1 and 2 become roots and 0 hangs
    // below 1.
    while (stamp[walk] != i) {
      stamp[walk] = static_cast<std::uint32_t>(i);
      if (!has_usable_parent(joints[walk], n)) vesk::fatal("unplaced joint has a parent");
      walk = *joints[walk].parent;
    }
    // Taken before the cycle is added and expanded only after all of it is placed; otherwise the
    // first cycle joint would pull in the others as its descendants.
    const std::size_t first = order.entries.size();
    const std::size_t on_cycle = walk;
    std::size_t cycle = on_cycle;
    do {
      placed[cycle] = true;
      order.entries.push_back({.parent = std::nullopt, .joint = static_cast<std::uint32_t>(cycle)});
      if (!has_usable_parent(joints[cycle], n)) vesk::fatal("cycle joint has a parent");
      cycle = *joints[cycle].parent;
    } while (cycle != on_cycle);
    expand_breadth_first(order.entries, offsets, children, placed, first);
  }

  order.parents.reserve(n);
  order.rest_rotations.reserve(n);
  for (const SkeletonJoint& joint : joints) {
    // Records the parent as the list gives it, so a joint on a cut cycle has has_parent set
    // although its entry in `entries` is a root.
    order.parents.push_back({.has_parent = has_usable_parent(joint, n), .parent = joint.parent.value_or(0)});
    order.rest_rotations.push_back(quat_normalise(joint.rest.rotation));
  }
  order.world.reserve(n);
  return order;
}

std::vector<vesk_math::Transform3d> rest_transforms(std::span<const SkeletonJoint> joints) {
  std::vector<vesk_math::Transform3d> rest;
  rest.reserve(joints.size());
  for (const SkeletonJoint& joint : joints) rest.push_back(joint.rest);
  return rest;
}

std::vector<vesk_math::Transform3d> clone_transforms(std::span<const vesk_math::Transform3d> transforms) {
  return {transforms.begin(), transforms.end()};
}

}  // namespace vesk_anim
