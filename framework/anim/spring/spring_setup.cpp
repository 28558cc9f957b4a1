/*
 * Builds a spring solver from a model's spring chains and colliders. spring_skeleton_nodes gathers
 * the named nodes with their ancestors, sorted by depth, and a node's position in that list
 * becomes its joint index everywhere else. Chains and colliders are translated to those indices,
 * then validate_and_assemble checks them and makes the derived state. Limits, missing entities and
 * bad chains come back as a SpringSetupError, while node indices past the model and parent cycles
 * stop the program.
 */
#include "framework/anim/spring/spring_setup.h"

#include <algorithm>
#include <fmt/format.h>
#include <set>

#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"

namespace vesk_anim::spring {

namespace {

namespace model = vesk_assets::gltf::model;

// Gives a reference into the asset, so the asset must outlive its use.
const model::GltfNode& node_at(const model::GltfAsset& asset, std::uint64_t node) {
  if (node >= asset.nodes.size()) {
    vesk::fatal(fmt::format("spring bones name node {} of a model with {} nodes", node, asset.nodes.size()));
  }
  return asset.nodes[node];
}

void insert_with_ancestors(const model::GltfAsset& asset, std::uint64_t node, std::set<std::uint64_t>& set) {
  // A node already in the set had its ancestors added with it, so the climb can stop there; this
  // also ends it on a parent cycle. The set therefore holds the parent of each of its nodes, which
  // later steps rely on.
  while (set.insert(node).second) {
    const auto& parent = node_at(asset, node).parent;
    if (!parent) return;
    node = *parent;
  }
}

// Depth of every node of the set, by node index. A walk stops at the first node whose depth is
// known, so a hierarchy of depth d costs d steps in all rather than d squared.
std::vector<std::size_t> depths_of(const model::GltfAsset& asset, const std::set<std::uint64_t>& set) {
  constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::vector<std::size_t> depth(asset.nodes.size(), kUnknown);
  std::vector<std::uint64_t> walked;
  for (const std::uint64_t node : set) {
    walked.clear();
    std::optional<std::uint64_t> at = node;
    while (at && depth[*at] == kUnknown) {
      // Depths are stored only after the climb, so on a cycle the loop would never meet a known
      // one. Having walked more nodes than the model holds proves a repeat.
      if (walked.size() > asset.nodes.size()) vesk::fatal(fmt::format("node {} has a parent cycle above it", node));
      walked.push_back(*at);
      at = node_at(asset, *at).parent;
      // Checks the parent's index before the loop condition uses it to subscript `depth`.
      if (at) (void)node_at(asset, *at);
    }
    // The last node walked is the highest, so depths are dealt out backwards. With root 5, child 3
    // and grandchild 1, the walk from 1 collects 1, 3, 5 and gives 5 depth 0, 3 depth 1 and 1
    // depth 2. If the climb ended at a node of known depth 2, the numbering starts at 3.
    std::size_t next = at ? depth[*at] + 1 : 0;
    for (auto it = walked.rbegin(); it != walked.rend(); ++it) depth[*it] = next++;
  }
  return depth;
}

// Positions in the sorted node list by node index, found by binary search: springs and colliders
// may name many nodes, and a scan per name would cost their count times the nodes.
class NodePositions {
 public:
  // The list arrives ordered by depth, not by node index, hence the second sort. The list 5, 2, 3
  // becomes the pairs 2 at 1, 3 at 2 and 5 at 0.
  explicit NodePositions(std::span<const std::uint64_t> sorted_nodes) {
    by_node_.reserve(sorted_nodes.size());
    for (std::size_t i = 0; i < sorted_nodes.size(); ++i) {
      // Positions past 65535 would wrap in this cast; build_spring_solver tests the node count
      // against kMaxSpringJoints before it builds one of these.
      by_node_.push_back({.node = sorted_nodes[i], .position = static_cast<std::uint16_t>(i)});
    }
    // Stable, so a node listed twice gives its first position, as a scan from the front would.
    std::ranges::stable_sort(by_node_, {}, &Entry::node);
  }
  // 0 for a node not in the list, which cannot happen for the set's own nodes.
  std::uint16_t of(std::uint64_t node) const {
    const auto found = std::ranges::lower_bound(by_node_, node, {}, &Entry::node);
    return found == by_node_.end() || found->node != node ? 0 : found->position;
  }

 private:
  struct Entry {
    std::uint64_t node = 0;
    std::uint16_t position = 0;
  };
  std::vector<Entry> by_node_;
};

vesk_math::Vec3 vec_of(const model::Float3& v) { return {v[0], v[1], v[2]}; }

// b descends from a when a lies at most `count` parent steps above it.
bool descends_from(std::span<const SkeletonJoint> joints, std::uint16_t a, std::uint16_t b) {
  std::size_t at = b;
  for (std::size_t steps = 0; steps < joints.size(); ++steps) {
    const auto& parent = joints[at].parent;
    if (!parent || *parent >= joints.size()) return false;
    at = *parent;
    if (at == a) return true;
  }
  return false;
}

}  // namespace

std::optional<SpringSetupError> check_joint_count(std::uint64_t count) {
  if (count > kMaxSpringJoints) return TooManyJoints{.count = count, .limit = kMaxSpringJoints};
  return std::nullopt;
}

// Ancestors are included even though no spring names them, so that each joint's parent chain is
// complete up to its root. A model without springs or colliders gives an empty list.
std::vector<std::uint64_t> spring_skeleton_nodes(const model::GltfAsset& asset) {
  std::set<std::uint64_t> set;
  for (const model::SpringChain& spring : asset.spring_chains) {
    for (const model::SpringJoint& joint : spring.joints) insert_with_ancestors(asset, joint.node, set);
  }
  for (const model::SpringCollider& collider : asset.spring_colliders) insert_with_ancestors(asset, collider.node, set);
  struct Ranked {
    std::size_t depth;
    std::uint64_t node;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(set.size());
  const std::vector<std::size_t> depth = depths_of(asset, set);
  for (const std::uint64_t node : set) ranked.push_back({depth[node], node});
  // Ordering by depth puts each parent before its children; ties go by node index so that the
  // result is the same on each run. Root 5 with children 3 and 2 gives 5, 2, 3.
  std::ranges::stable_sort(ranked, [](const Ranked& a, const Ranked& b) {
    return a.depth != b.depth ? a.depth < b.depth : a.node < b.node;
  });
  std::vector<std::uint64_t> nodes;
  nodes.reserve(ranked.size());
  for (const Ranked& r : ranked) nodes.push_back(r.node);
  return nodes;
}

// Gives one chain per spring in the same order. `simulated` must already have one flag per joint,
// because an index past its size is skipped; flags are only ever set here, not cleared.
std::vector<SpringChain> chains_from_springs(std::span<const model::SpringChain> springs,
                                             std::span<const std::uint64_t> sorted_nodes, std::vector<bool>& simulated) {
  const NodePositions positions(sorted_nodes);
  std::vector<SpringChain> chains;
  chains.reserve(springs.size());
  for (std::size_t s = 0; s < springs.size(); ++s) {
    // A spring without joints stays an empty chain for the checks to refuse: the import drops
    // such springs, but a packed model file can carry one past its validation.
    const model::SpringChain& spring = springs[s];
    SpringChain chain{.joints = {}, .colliders = spring.colliders};
    for (std::size_t j = 0; j < spring.joints.size(); ++j) {
      const model::SpringJoint& joint = spring.joints[j];
      const std::uint16_t index = positions.of(joint.node);
      chain.joints.push_back({.limit_mode = kNoLimit,
                              .limit_angle = 0.0f,
                              .hit_radius = joint.hit_radius,
                              .stiffness = joint.stiffness,
                              .gravity_power = joint.gravity_power,
                              .gravity_dir = vec_of(joint.gravity_dir),
                              .drag = joint.drag_force,
                              .joint = index});
      // The last joint of a spring is not marked: joints A, B, C mark A and B, and a single joint
      // marks none. A joint that ends one spring is still marked if it sits earlier in another.
      if (j + 1 < spring.joints.size() && index < simulated.size()) simulated[index] = true;
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

// Gives one collider per input in the same order, so a position in the asset's list is also right
// for the result.
std::vector<SpringCollider> colliders_from_asset(std::span<const model::SpringCollider> colliders,
                                                 std::span<const std::uint64_t> sorted_nodes) {
  const NodePositions positions(sorted_nodes);
  std::vector<SpringCollider> out;
  out.reserve(colliders.size());
  for (const model::SpringCollider& collider : colliders) {
    SpringCollider c{.joint = positions.of(collider.node)};
    std::visit(vesk::Overloaded{
                   [&c](const model::SpringSphere& s) {
                     c.kind = s.inside ? ColliderKind::InsideSphere : ColliderKind::Sphere;
                     c.offset = vec_of(s.offset);
                     // The layout of `shape` depends on `kind`: a sphere keeps its radius in the
                     // first value, a capsule its tail in the first three and its radius in the
                     // fourth, a plane its normal in the first three. Read `kind` before `shape`.
                     c.shape = {s.radius, 0.0f, 0.0f, 0.0f};
                   },
                   [&c](const model::SpringCapsule& s) {
                     c.kind = s.inside ? ColliderKind::InsideCapsule : ColliderKind::Capsule;
                     c.offset = vec_of(s.offset);
                     c.shape = {s.tail[0], s.tail[1], s.tail[2], s.radius};
                   },
                   [&c](const model::SpringPlane& s) {
                     c.kind = ColliderKind::Plane;
                     c.offset = vec_of(s.offset);
                     c.shape = {s.normal[0], s.normal[1], s.normal[2], 0.0f};
                   },
               },
               collider.shape);
    out.push_back(c);
  }
  return out;
}

// Returns the first problem found, chains before colliders. Empty lists of chains and colliders
// pass.
std::expected<AssembledSprings, SpringSetupError> validate_and_assemble(std::span<const SkeletonJoint> joints,
                                                                        std::span<const SpringChain> chains,
                                                                        std::span<const SpringCollider> colliders) {
  // Can run ahead of the checks because order_joints accepts any parent indices.
  AssembledSprings assembled{.order = order_joints(joints)};
  const std::uint64_t count = joints.size();
  for (const SpringChain& chain : chains) {
    if (chain.joints.size() < 2) return std::unexpected(ChainTooShort{.minimum = 2, .joint_count = chain.joints.size()});
    // Has to finish before the descent test, which subscripts the joint list with these indices.
    for (const ChainJoint& joint : chain.joints) {
      if (joint.joint >= count) return std::unexpected(JointOutOfRange{.joint = joint.joint, .joint_count = count});
    }
    // Neighbours in a chain need not be parent and child: joints between them in the hierarchy may
    // be left out. The same joint twice in a row is refused unless it lies on a parent cycle.
    for (std::size_t i = 0; i + 1 < chain.joints.size(); ++i) {
      const std::uint16_t a = chain.joints[i].joint;
      const std::uint16_t b = chain.joints[i + 1].joint;
      if (!descends_from(joints, a, b)) return std::unexpected(NotDescendant{.earlier = a, .later = b});
    }
  }
  for (const SpringCollider& collider : colliders) {
    if (collider.joint >= count) return std::unexpected(JointOutOfRange{.joint = collider.joint, .joint_count = count});
  }
  // One state per chain exists from the start, whereas the world colliders only get their room
  // reserved and stay empty.
  assembled.chain_states.resize(chains.size());
  assembled.world_colliders.reserve(colliders.size());
  return assembled;
}

std::expected<SpringSolver, SpringSetupError> build_spring_solver(const model::GltfAsset& asset,
                                                                  std::span<const std::optional<JointEntity>> node_entities) {
  const std::vector<std::uint64_t> nodes = spring_skeleton_nodes(asset);
  // Comes before positions are narrowed to 16 bits here and in NodePositions.
  if (auto refused = check_joint_count(nodes.size())) return std::unexpected(*refused);

  // The inverse of `nodes`: for the list 5, 2, 3 entry 5 holds 0, entry 2 holds 1, and nodes
  // outside the list stay empty.
  std::vector<std::optional<std::uint16_t>> position_of(asset.nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) position_of[nodes[i]] = static_cast<std::uint16_t>(i);

  SpringSolver solver;
  solver.joints.reserve(nodes.size());
  solver.joint_entities.reserve(nodes.size());
  for (const std::uint64_t node : nodes) {
    // A node past the end of node_entities counts as one without an entity, and a single such node
    // refuses the whole build, even if it is only an ancestor.
    const std::optional<JointEntity> entity = node < node_entities.size() ? node_entities[node] : std::nullopt;
    if (!entity) return std::unexpected(MissingNodeEntity{.node = node});
    const model::GltfNode& n = asset.nodes[node];
    solver.joint_entities.push_back(*entity);
    // The parent is in `nodes` as well, since ancestors were gathered too, so position_of has a
    // value for it. Depth order makes that position lower than the joint's own.
    solver.joints.push_back({
        .name = n.name ? *n.name : fmt::format("node {}", node),
        .parent = n.parent ? position_of[*n.parent] : std::nullopt,
        .rest = {.translation = n.translation, .rotation = n.rotation, .scale = n.scale},
    });
  }
  // Has to be sized before chains_from_springs, which would otherwise mark nothing.
  solver.simulated.assign(nodes.size(), false);
  solver.chains = chains_from_springs(asset.spring_chains, nodes, solver.simulated);
  solver.colliders = colliders_from_asset(asset.spring_colliders, nodes);
  auto assembled = validate_and_assemble(solver.joints, solver.chains, solver.colliders);
  if (!assembled) return std::unexpected(assembled.error());
  solver.order = std::move(assembled->order);
  solver.chain_states = std::move(assembled->chain_states);
  solver.world_colliders = std::move(assembled->world_colliders);
  // Taken from the finished joint list, so `rest`, `input_locals` and `last_written` all have one
  // entry per joint; set_spring_input ignores joints past input_locals. Until it is called, the
  // inputs are the rest pose.
  solver.rest = rest_transforms(solver.joints);
  solver.input_locals = solver.rest;
  solver.last_written.assign(nodes.size(), LastWritten{});
  solver.chains_initialised = false;
  return solver;
}

}  // namespace vesk_anim::spring
