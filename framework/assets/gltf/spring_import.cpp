/*
 * Turns the root's spring extension into colliders and joint chains whose indices have been
 * tested. import_springs reads the records, converts the colliders, tests the collider groups
 * against them, and only then builds the chains, so each stage relies on the tests of the one
 * before. Bad references and unreadable records end the import with an error, while a spring with
 * fewer than two joints is left out with a warning. The helpers keep no state; the caller's
 * warning list is the one thing changed outside the result.
 */
#include "framework/assets/gltf/spring_import.h"

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "framework/assets/gltf/spring_records.h"

namespace vesk_assets::gltf {
namespace spring_import_detail {

// Serves as the lookup key in the root's extension map and as the extension named in the errors,
// including those about a collider's extended shape.
constexpr std::string_view kSpringExtension = "VRMC_springBone";
constexpr std::string_view kExtendedCollider = "VRMC_springBone_extended_collider";

std::unexpected<GltfError> extension_error(std::string element, std::string reason) {
  return std::unexpected(GltfError{errors::Extension{std::string(kSpringExtension), std::move(element), std::move(reason)}});
}

// The count is reported beside the index, so a valid node is any value from 0 to node_count - 1.
std::unexpected<GltfError> node_index_error(Index node, std::uint64_t node_count) {
  return std::unexpected(GltfError{errors::Index{"node", node, node_count}});
}

// "VRM" / "secondaryAnimation" / "boneGroups" holding at least one group.
bool has_legacy_springs(const ExtensionMap& root_extensions) {
  // A missing key or a value of the wrong kind at any step means no legacy springs, never an
  // error.
  const auto vrm = root_extensions.find("VRM");
  if (vrm == root_extensions.end()) return false;
  const vesk_json::JsonValue* secondary = vrm->second.find("secondaryAnimation");
  if (secondary == nullptr) return false;
  const vesk_json::JsonValue* groups = secondary->find("boneGroups");
  return groups != nullptr && groups->is_array() && groups->size() > 0;
}

// Needs at least one of the three shapes to be set: the plane is dereferenced without a test,
// which convert_collider makes first.
model::SpringShape shape_of(const spring::Shape& shape) {
  if (shape.sphere) return model::SpringSphere{shape.sphere->offset, shape.sphere->radius, shape.sphere->inside};
  if (shape.capsule) {
    // The tail goes before the radius here, although the record declares the radius first.
    return model::SpringCapsule{shape.capsule->offset, shape.capsule->tail, shape.capsule->radius, shape.capsule->inside};
  }
  return model::SpringPlane{shape.plane->offset, shape.plane->normal};
}

std::expected<model::SpringCollider, GltfError> convert_collider(const spring::Collider& collider, std::size_t position,
                                                                 std::uint64_t node_count) {
  if (collider.node >= node_count) return node_index_error(collider.node, node_count);
  const std::string element = fmt::format("collider {}", position);
  std::optional<spring::Shape> shape;
  // The extended shape wins over the plain one. If it can't be read the import fails; there is no
  // fallback to the plain shape.
  if (const auto extended = collider.extensions.find(kExtendedCollider); extended != collider.extensions.end()) {
    auto read = spring::read_extended_collider(extended->second);
    if (!read) return extension_error(element, vesk_json::to_string(read.error()));
    shape = std::move(read->shape);
  } else if (collider.shape) {
    shape = *collider.shape;
  } else {
    return extension_error(element, "has no shape");
  }
  // An empty shape object reads without error because its three fields are optional, so it has to
  // be refused here, before shape_of.
  if (!shape->sphere && !shape->capsule && !shape->plane) {
    return extension_error(element, "has no sphere, capsule or plane");
  }
  return model::SpringCollider{collider.node, shape_of(*shape)};
}

std::optional<Index> parent_of(std::span<const model::GltfNode> nodes, Index node) {
  return node < nodes.size() ? nodes[node].parent : std::nullopt;
}

// Whether `lower` is reached from `upper` by parent links, starting with lower's parent. The node
// hierarchy has no cycles, so the walk ends at a root.
bool lies_below(std::span<const model::GltfNode> nodes, Index lower, Index upper) {
  // A node is not below itself, so two neighbouring joints on the same node fail. With parent
  // links 5 to 3 to 1, lower 5 and upper 1 visit 3, then 1, and succeed.
  for (std::optional<Index> at = parent_of(nodes, lower); at; at = parent_of(nodes, *at)) {
    if (*at == upper) return true;
  }
  return false;
}

// A unit direction, or straight down when the length is not usable. The squared length is formed
// in single precision, so a vector that overflows or underflows there counts as unusable.
model::Float3 gravity_direction(const spring::Triple& d) {
  const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const float r = 1.0f / std::sqrt(squared);
  // The zero vector gives an infinite r and fails the first test; {1e20, 0, 0} overflows to an
  // infinite square, so r is 0 and fails the second. {0, -2, 0} has square 4 and r 0.5, giving {0,
  // -1, 0}.
  if (!std::isfinite(r) || !(r > 0.0f)) return {0.0f, -1.0f, 0.0f};
  return {d[0] * r, d[1] * r, d[2] * r};
}

float clamped_drag(float drag) {
  if (drag < 0.0f) return 0.0f;
  if (drag > 1.0f) return 1.0f;
  return drag;
}

model::SpringJoint convert_joint(const spring::Joint& joint) {
  return model::SpringJoint{joint.node,          joint.hit_radius, joint.stiffness, joint.gravity_power,
                            gravity_direction(joint.gravity_dir), clamped_drag(joint.drag_force)};
}

}  // namespace spring_import_detail

std::expected<ImportedSprings, GltfError> import_springs(const ExtensionMap& root_extensions,
                                                         std::span<const model::GltfNode> nodes,
                                                         std::uint64_t node_count,
                                                         std::vector<model::GltfWarning>& warnings) {
  using namespace spring_import_detail;
  // Comes before the lookup of the newer extension, so the warning is given whether or not that
  // one is present.
  if (has_legacy_springs(root_extensions)) warnings.emplace_back(model::IgnoredLegacySprings{});
  const auto found = root_extensions.find(kSpringExtension);
  if (found == root_extensions.end()) return ImportedSprings{};
  auto document = spring::read_spring_document(found->second);
  if (!document) return extension_error("document", vesk_json::to_string(document.error()));

  ImportedSprings result;
  result.colliders.reserve(document->colliders.size());
  // One output per input, in order, keeps the document's collider positions valid as indices into
  // the result.
  for (std::size_t i = 0; i < document->colliders.size(); ++i) {
    auto collider = convert_collider(document->colliders[i], i, node_count);
    if (!collider) return std::unexpected(std::move(collider.error()));
    result.colliders.push_back(std::move(*collider));
  }
  const std::size_t collider_count = result.colliders.size();
  // Groups that no spring uses are tested too. The chains below can then copy group members
  // without another test.
  for (std::size_t g = 0; g < document->collider_groups.size(); ++g) {
    for (const Index c : document->collider_groups[g].colliders) {
      if (c >= collider_count) {
        return extension_error(fmt::format("collider group {}", g),
                               fmt::format("names collider {}, but {} are defined", c, collider_count));
      }
    }
  }

  for (std::size_t s = 0; s < document->springs.size(); ++s) {
    const spring::Spring& spring = document->springs[s];
    if (spring.joints.empty()) {
      warnings.emplace_back(model::SkippedSpring{s});
      continue;
    }
    // Runs before the single-joint skip, so a lone joint with a bad node is an error and not a
    // warning.
    for (const spring::Joint& joint : spring.joints) {
      if (joint.node >= node_count) return node_index_error(joint.node, node_count);
    }
    if (spring.joints.size() == 1) {
      warnings.emplace_back(model::SkippedSpring{s});
      continue;
    }
    const std::string element = fmt::format("spring {}", s);
    // Neighbours need not be parent and child; nodes between them in the hierarchy are allowed.
    for (std::size_t k = 0; k + 1 < spring.joints.size(); ++k) {
      const Index upper = spring.joints[k].node;
      const Index lower = spring.joints[k + 1].node;
      if (!lies_below(nodes, lower, upper)) {
        return extension_error(element, fmt::format("joint node {} is not below joint node {}; list a spring's joints "
                                                    "from root to tip",
                                                    lower, upper));
      }
    }
    // The set drops colliders shared by several groups and sorts them: groups {2, 0} and {2, 5}
    // give 0, 2, 5.
    std::set<Index> colliders;
    const std::size_t group_count = document->collider_groups.size();
    for (const Index g : spring.collider_groups) {
      if (g >= group_count) {
        return extension_error(element, fmt::format("names collider group {}, but {} are defined", g, group_count));
      }
      const auto& listed = document->collider_groups[g].colliders;
      colliders.insert(listed.begin(), listed.end());
    }
    model::SpringChain chain;
    chain.name = spring.name;
    chain.joints.reserve(spring.joints.size());
    for (const spring::Joint& joint : spring.joints) chain.joints.push_back(convert_joint(joint));
    chain.colliders.assign(colliders.begin(), colliders.end());
    // Skipped springs leave no gap, so a chain's position can differ from its spring's;
    // SkippedSpring carries the document position.
    result.chains.push_back(std::move(chain));
  }
  return result;
}

}  // namespace vesk_assets::gltf
