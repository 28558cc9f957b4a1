#pragma once
// The object-space box of the vertices each joint of a skinned mesh moves: what the draw
// preparation carries by a draw's joint matrices to bound the draw without skinning it on the CPU.
#include <cstdint>
#include <vector>

#include "framework/math/spatial.h"
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"

namespace vesk_render {

struct JointBox {
  std::uint16_t joint = 0;
  vesk_math::Aabb box;
  bool operator==(const JointBox&) const = default;
};

struct SkinnedJointBoxes {
  std::vector<JointBox> boxes;  // in joint order, only joints that move some vertex
  std::uint32_t joint_count = 0;  // the last box's joint + 1; 0 without boxes
  bool operator==(const SkinnedJointBoxes&) const = default;
};

// Over the vertices that carry a joint set and a weight set: every influence whose weight is not 0
// (NaN counts as not 0) grows its joint's box to the vertex position.
SkinnedJointBoxes skinned_joint_boxes(const skinned_mesh::SkinnedMeshGpuData& mesh);

}  // namespace vesk_render
