/*
 * Checks a model's cross-references and list lengths in a fixed sequence: scenes, nodes, skins,
 * primitives, animations, then springs. The first failure returns its message, so the order
 * decides which message a model with several problems gets. The model is only read. nodes_valid
 * does the one check that needs state across elements, following parent links to find loops.
 */
#include "framework/assets/gltf/packed/packed_validation.h"

#include <cmath>
#include <variant>
#include <vector>

namespace vesk_assets::gltf::packed_model {
namespace {

using model::GltfAsset;

std::unexpected<std::string> validation_failure(const char* message) { return std::unexpected(std::string(message)); }

// A missing index passes, because the references tested with this are optional.
bool below(const std::optional<std::uint64_t>& index, std::size_t size) { return !index || *index < size; }

// Returns false on the first bad node; cyclic is set only when the parent walk fails, and lets the
// caller choose between its two messages.
bool nodes_valid(const GltfAsset& m, bool& cyclic) {
  const std::uint64_t count = m.nodes.size();
  // Nodes whose parent links are known to end at a root: a later walk that meets one stops
  // there with the same answer, so a deep hierarchy costs one pass instead of one per node.
  std::vector<bool> reaches_root(count, false);
  std::vector<std::uint64_t> walked;
  for (std::uint64_t i = 0; i < count; ++i) {
    const model::GltfNode& node = m.nodes[i];
    if (!below(node.parent, count)) return false;
    for (const std::uint64_t child : node.children) {
      // A listed child must name this node as its parent, so a node listed under two parents fails
      // at one of them. The range test comes first because the child is then used as an index.
      if (child >= count || m.nodes[child].parent != i) return false;
    }
    if (!below(node.mesh, m.meshes.size()) || !below(node.skin, m.skins.size()) ||
        !below(node.camera, m.cameras.size()) || !below(node.light, m.lights.size())) {
      return false;
    }
    // Follows parents from node i until a root or a node already known to reach one.
    std::optional<std::uint64_t> link = node.parent;
    std::uint64_t steps = 0;
    walked.clear();
    while (link) {
      // Only the parents of nodes up to i have been range-checked so far, so a link found further
      // up is tested before it is used as an index.
      if (*link < count && reaches_root[*link]) break;
      ++steps;
      // Meeting i again is a loop through i. The step limit catches loops further up: a chain of
      // distinct nodes has at most count - 1 links above i. With three nodes, 0 under 1, 1 under 2
      // and 2 under 1, the walk from 0 visits 1, 2 and 1, and the third step fails.
      if (*link >= count || *link == i || steps >= count) {
        cyclic = true;
        return false;
      }
      walked.push_back(*link);
      link = m.nodes[*link].parent;
    }
    reaches_root[i] = true;
    for (const std::uint64_t reached : walked) reaches_root[reached] = true;
  }
  return true;
}

// Takes vector or quaternion keys only; std::get throws for weight keys, which the caller handles
// separately.
std::size_t key_elements(const model::AnimationChannelOutputs& output) {
  if (const auto* vec3 = std::get_if<model::Vec3Keys>(&output)) return vec3->values.size();
  return std::get<model::QuatKeys>(output).values.size();
}

}  // namespace

std::expected<void, std::string> validate_packed_model(const GltfAsset& m) {
  const std::uint64_t node_count = m.nodes.size();
  if (!below(m.scene, m.scenes.size())) return validation_failure("scene reference out of range");
  for (const model::GltfAssetScene& scene : m.scenes) {
    for (const std::uint64_t root : scene.nodes) {
      if (root >= node_count) return validation_failure("scene reference out of range");
    }
  }

  bool cyclic = false;
  if (!nodes_valid(m, cyclic)) {
    return validation_failure(cyclic ? "cyclic node hierarchy" : "node reference out of range");
  }

  for (const model::GltfSkin& skin : m.skins) {
    // Joints and inverse bind matrices are matched by position, so their counts must be equal.
    bool valid = skin.joints.size() == skin.inverse_bind_matrices.size() && below(skin.skeleton, node_count);
    for (const std::uint64_t joint : skin.joints) valid = valid && joint < node_count;
    if (!valid) return validation_failure("invalid skin");
  }

  for (const model::GltfMesh& mesh : m.meshes) {
    for (const model::GltfPrimitive& primitive : mesh.primitives) {
      const std::size_t vertices = primitive.positions.size();
      bool metadata = below(primitive.material, m.materials.size());
      for (const model::GltfMorphTarget& target : primitive.targets) {
        for (const auto* deltas : {&target.positions, &target.normals, &target.tangents}) {
          // An absent delta list passes; one that is present needs an entry for each base vertex,
          // even if it is empty.
          metadata = metadata && (!deltas->has_value() || (*deltas)->size() == vertices);
        }
      }
      if (!metadata) return validation_failure("invalid primitive metadata");
      // With indices, their number decides how many lines or triangles are drawn; otherwise the
      // vertex count does. Zero passes both tests below, and other topologies accept any length.
      const std::size_t length = primitive.indices ? primitive.indices->size() : vertices;
      if ((primitive.topology == model::Topology::Lines && length % 2 != 0) ||
          (primitive.topology == model::Topology::Triangles && length % 3 != 0)) {
        return validation_failure("invalid primitive length");
      }
    }
  }

  for (const model::GltfAnimation& animation : m.animations) {
    for (const model::AnimationChannel& channel : animation.channels) {
      bool keys_valid = channel.node < node_count && !channel.times.empty();
      for (std::size_t k = 0; keys_valid && k < channel.times.size(); ++k) {
        // Times must rise strictly, so 0, 0.5, 0.5 fails at the third key. The finite test also
        // rejects NaN and infinity in the first key, which has nothing before it to compare with.
        keys_valid = std::isfinite(channel.times[k]) && (k == 0 || channel.times[k] > channel.times[k - 1]);
      }
      if (!keys_valid) return validation_failure("invalid animation channel");
      // A cubic spline key stores an in-tangent, a value and an out-tangent. Four such keys need
      // 12 elements, and with weights of width 2 that is 24 numbers.
      const std::uint64_t per_key = channel.interpolation == model::Interpolation::CubicSpline ? 3 : 1;
      const std::uint64_t elements = per_key * channel.times.size();
      bool counts_match = false;
      if (const auto* weights = std::get_if<model::WeightKeys>(&channel.output)) {
        std::uint64_t expected = 0;
        // The width is read from the file, so the product is checked for overflow before it is
        // compared.
        counts_match = !__builtin_mul_overflow(elements, weights->width, &expected) &&
                       expected == weights->values.size();
      } else {
        counts_match = key_elements(channel.output) == elements;
      }
      if (!counts_match) return validation_failure("animation value count mismatch");
    }
  }

  // Colliders are checked before the chains that refer to them by index.
  for (const model::SpringCollider& collider : m.spring_colliders) {
    if (collider.node >= node_count) return validation_failure("invalid spring reference");
  }
  for (const model::SpringChain& chain : m.spring_chains) {
    for (const model::SpringJoint& joint : chain.joints) {
      if (joint.node >= node_count) return validation_failure("invalid spring reference");
    }
    for (const std::uint64_t collider : chain.colliders) {
      if (collider >= m.spring_colliders.size()) return validation_failure("invalid spring reference");
    }
  }
  return {};
}

}  // namespace vesk_assets::gltf::packed_model
