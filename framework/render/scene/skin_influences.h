#pragma once
// The skinned draw path takes four influences per vertex; a glTF mesh may carry several joint and
// weight sets of four each. Each vertex keeps its four heaviest influences, weights renormalised.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vesk_render::scene {

using JointSet = std::vector<std::array<std::uint16_t, 4>>;
using WeightSet = std::vector<std::array<float, 4>>;

struct SkinInfluences {
  // Per vertex, four joints and their weights; a slot without an influence holds joint 0, weight 0.
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;
  friend bool operator==(const SkinInfluences&, const SkinInfluences&) = default;
};

// Nothing when there is no joint set, when the joint and weight sets differ in count, or when a set
// holds fewer than `vertex_count` entries. Only weights above 0 become influences (zero, negative
// and NaN weights never do); heavier weights come first, in IEEE 754 total order, and among equal
// weights the smaller joint. A vertex whose kept weights sum above 0 has them divided by the sum.
std::optional<SkinInfluences> select_skin_influences(std::span<const JointSet> joint_sets,
                                                     std::span<const WeightSet> weight_sets, std::size_t vertex_count);

}  // namespace vesk_render::scene
