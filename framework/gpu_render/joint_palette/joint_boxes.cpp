/*
 * Walks the packed vertices once, growing one box per joint in a vector indexed by joint number,
 * then copies the boxes that received a point into a compact list in joint order.
 */
#include "framework/gpu_render/joint_palette/joint_boxes.h"

#include <algorithm>
#include <limits>

namespace vesk_render {

SkinnedJointBoxes skinned_joint_boxes(const skinned_mesh::SkinnedMeshGpuData& mesh) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // An inverted box: the first point replaces both corners, and a joint that gets no point stays
  // empty.
  const vesk_math::Aabb nothing{{inf, inf, inf}, {-inf, -inf, -inf}};
  std::vector<vesk_math::Aabb> by_joint;
  const std::size_t packed = std::min({mesh.mesh.vertices.size(), mesh.joints.size(), mesh.weights.size()});
  for (std::size_t v = 0; v < packed; ++v) {
    const auto& p = mesh.mesh.vertices[v].position;
    for (std::size_t k = 0; k < 4; ++k) {
      if (mesh.weights[v][k] == 0.0f) continue;
      const std::uint16_t joint = mesh.joints[v][k];
      // Joints skipped by the growth get the inverted box too: joint 5 seen first makes six
      // entries, of which 0 to 4 stay empty.
      if (joint >= by_joint.size()) by_joint.resize(std::size_t{joint} + 1, nothing);
      vesk_math::Aabb& box = by_joint[joint];
      box.min = {std::min(box.min.x, p[0]), std::min(box.min.y, p[1]), std::min(box.min.z, p[2])};
      box.max = {std::max(box.max.x, p[0]), std::max(box.max.y, p[1]), std::max(box.max.z, p[2])};
    }
  }
  SkinnedJointBoxes result;
  for (std::size_t joint = 0; joint < by_joint.size(); ++joint) {
    if (by_joint[joint].empty()) continue;
    result.boxes.push_back({static_cast<std::uint16_t>(joint), by_joint[joint]});
    result.joint_count = static_cast<std::uint32_t>(joint) + 1;
  }
  return result;
}

}  // namespace vesk_render
