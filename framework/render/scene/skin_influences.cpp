/*
 * Selection runs in one pass over the vertices: the positive lanes of the sets are gathered into a
 * scratch list, sorted heaviest first, and the front four are copied out and normalised. Sorting
 * compares the weights as integer keys, with the joint index as tie-break. The set shapes are
 * checked once before the loop, which then indexes them without further tests.
 */
#include "framework/render/scene/skin_influences.h"

#include <algorithm>
#include <bit>

namespace vesk_render::scene {
namespace skin_influences_detail {

struct Influence {
  std::uint16_t joint = 0;
  float weight = 0.0f;
};

// The weight's position in IEEE 754 total order, as a signed integer.
std::int32_t total_order_key(float weight) {
  // Negative floats grow in magnitude as their bits grow, so flipping the low 31 bits reverses
  // them: -0.0 (0x80000000) becomes -1, just below the key 0 of +0.0.
  const std::int32_t bits = std::bit_cast<std::int32_t>(weight);
  return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

bool heavier_first(const Influence& a, const Influence& b) {
  const std::int32_t ka = total_order_key(a.weight);
  const std::int32_t kb = total_order_key(b.weight);
  if (ka != kb) return ka > kb;
  return a.joint < b.joint;
}

// Short lists (the common case: one or two sets) sort faster by insertion; both orders are stable,
// so ties keep set and lane order.
void sort_influences(std::vector<Influence>& influences) {
  if (influences.size() < 21) {
    for (std::size_t i = 1; i < influences.size(); ++i) {
      const Influence moving = influences[i];
      std::size_t at = i;
      // An equal entry stops the shift, which is what keeps this branch stable.
      while (at > 0 && heavier_first(moving, influences[at - 1])) {
        influences[at] = influences[at - 1];
        --at;
      }
      influences[at] = moving;
    }
  } else {
    std::stable_sort(influences.begin(), influences.end(), heavier_first);
  }
}

}  // namespace skin_influences_detail

std::optional<SkinInfluences> select_skin_influences(std::span<const JointSet> joint_sets,
                                                     std::span<const WeightSet> weight_sets, std::size_t vertex_count) {
  using skin_influences_detail::Influence;
  if (joint_sets.empty() || joint_sets.size() != weight_sets.size()) return std::nullopt;
  // Sets longer than `vertex_count` pass, and their extra entries are ignored.
  for (std::size_t set = 0; set < joint_sets.size(); ++set) {
    if (joint_sets[set].size() < vertex_count || weight_sets[set].size() < vertex_count) return std::nullopt;
  }
  SkinInfluences out;
  out.joints.resize(vertex_count);
  out.weights.resize(vertex_count);
  std::vector<Influence> influences;
  // Four per set is the most one vertex can add, so the reused list does not grow inside the loop.
  influences.reserve(joint_sets.size() * 4);
  for (std::size_t vertex = 0; vertex < vertex_count; ++vertex) {
    influences.clear();
    for (std::size_t set = 0; set < joint_sets.size(); ++set) {
      const std::array<std::uint16_t, 4>& joints = joint_sets[set][vertex];
      const std::array<float, 4>& weights = weight_sets[set][vertex];
      for (std::size_t lane = 0; lane < 4; ++lane) {
        if (weights[lane] > 0.0f) influences.push_back({joints[lane], weights[lane]});
      }
    }
    skin_influences_detail::sort_influences(influences);
    std::array<std::uint16_t, 4> joints{};
    std::array<float, 4> weights{};
    const std::size_t kept = std::min<std::size_t>(influences.size(), 4);
    for (std::size_t slot = 0; slot < kept; ++slot) {
      joints[slot] = influences[slot].joint;
      weights[slot] = influences[slot].weight;
    }
    // From -0.0, so that four zero weights give a sum that is not above 0 in either sign.
    float sum = -0.0f;
    for (const float weight : weights) sum += weight;
    // Kept weights 3 and 1 become 0.75 and 0.25; a vertex without influences skips the division
    // and keeps its zeros instead of 0/0.
    if (sum > 0.0f) {
      for (float& weight : weights) weight /= sum;
    }
    out.joints[vertex] = joints;
    out.weights[vertex] = weights;
  }
  return out;
}

}  // namespace vesk_render::scene
