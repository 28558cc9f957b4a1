#pragma once
// Builds a spring-bone solver from an imported model: a compact skeleton of only the nodes that
// springs and colliders need (with their ancestors), the chains and colliders over it, checked
// once. The scene supplies the spawned entity of each node as plain numbers, so the set-up needs
// nothing of the world.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "framework/anim/spring/spring_solver.h"
#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_anim::spring {

inline constexpr std::uint64_t kMaxSpringJoints = 65535;

// TooManyJoints {count, 65535} for a node set of 65,536 nodes or more; joints name their parents
// in 16 bits.
std::optional<SpringSetupError> check_joint_count(std::uint64_t count);

// The spring and collider nodes with all their ancestors, parents before children: sorted by
// (depth, node index). Stops the program for a node index past the model's nodes or a parent
// cycle, which the import rules out.
std::vector<std::uint64_t> spring_skeleton_nodes(const vesk_assets::gltf::model::GltfAsset& asset);

// One chain per spring; marks every chain joint but the tip in `simulated`. A spring without
// joints gives an empty chain, which validate_and_assemble refuses as too short.
std::vector<SpringChain> chains_from_springs(std::span<const vesk_assets::gltf::model::SpringChain> springs,
                                             std::span<const std::uint64_t> sorted_nodes,
                                             std::vector<bool>& simulated);

std::vector<SpringCollider> colliders_from_asset(std::span<const vesk_assets::gltf::model::SpringCollider> colliders,
                                                 std::span<const std::uint64_t> sorted_nodes);

// What the checks hand on to the solver.
struct AssembledSprings {
  JointOrder order{};
  std::vector<std::vector<ChainJointState>> chain_states{};
  std::vector<WorldCollider> world_colliders{};  // empty, room for every collider
};

// ChainTooShort, JointOutOfRange and NotDescendant, in that order per chain, then the colliders'
// joints; the first failure wins.
std::expected<AssembledSprings, SpringSetupError> validate_and_assemble(std::span<const SkeletonJoint> joints,
                                                                        std::span<const SpringChain> chains,
                                                                        std::span<const SpringCollider> colliders);

// `node_entities` holds the spawned entity of each model node by node index (none, or a shorter
// list, where a node has none).
std::expected<SpringSolver, SpringSetupError> build_spring_solver(
    const vesk_assets::gltf::model::GltfAsset& asset, std::span<const std::optional<JointEntity>> node_entities);

}  // namespace vesk_anim::spring
