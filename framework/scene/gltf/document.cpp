/*
 * Converts in three stages: start_nodes picks the starting indices, walk_order flattens the
 * children links into one list, and scene_node turns each listed index into a document node. The
 * walk has to be complete before the first node is built, because the set of visited indices
 * decides whether a node keeps its parent and whether a skin's joints are accepted. The first
 * failure ends the conversion with its error, and the nodes built so far are dropped.
 */
#include "framework/scene/gltf/document.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"
#include "framework/scene/child_nodes.h"
#include "framework/scene/scene_component_json.h"

namespace vesk_scene::gltf {
namespace gltf_document {

using vesk_assets::gltf::model::GltfAsset;
using vesk_assets::gltf::model::GltfNode;
using vesk_assets::gltf::model::GltfProjection;
using vesk_json::JsonValue;

template <class T>
using Converted = std::expected<T, DocumentError>;

// Unwraps a component writer's result. A failure goes to vesk::fatal and not into a DocumentError,
// so the callers have no error path for it.
JsonValue written(std::expected<JsonValue, std::string> value) {
  if (!value) vesk::fatal("scene components serialize to JSON");
  return std::move(*value);
}

// Compares the full 64-bit index, so it has to run before an index is narrowed to 32 bits: a large
// one could otherwise wrap into range. With size 2, index 1 passes and index 2 fails.
std::expected<void, DocumentError> check_index(std::string_view source, std::string_view list, std::uint64_t index,
                                               std::size_t size) {
  if (index < size) return {};
  return std::unexpected(IndexOutOfRange{std::string(source), std::string(list), index});
}

// The scene's own node list, or every parentless node in ascending index when no scene is chosen.
Converted<std::vector<std::uint64_t>> start_nodes(const GltfAsset& asset, std::string_view source,
                                                  std::optional<std::uint64_t> scene) {
  // An explicit scene wins over the model's default. With neither set, the scene lists are ignored
  // even when the model has some.
  const std::optional<std::uint64_t> chosen = scene ? scene : asset.scene;
  std::vector<std::uint64_t> starts;
  if (!chosen) {
    for (std::size_t i = 0; i < asset.nodes.size(); ++i) {
      if (!asset.nodes[i].parent) starts.push_back(i);
    }
    return starts;
  }
  if (*chosen >= asset.scenes.size()) return std::unexpected(SceneOutOfRange{std::string(source), *chosen});
  starts = asset.scenes[*chosen].nodes;
  // walk_order subscripts the node list with these starts without a check of its own.
  for (const std::uint64_t node : starts) {
    if (auto checked = check_index(source, "nodes", node, asset.nodes.size()); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
  }
  return starts;
}

// Pre-order from the start nodes, siblings in their listed order. A forest gives at most the node
// count once per start node; a walk that would pass that bound stops as soon as its pending nodes
// show it, so neither a cycle nor nodes shared between parents make it loop or grow without end.
Converted<std::vector<std::uint64_t>> walk_order(const GltfAsset& asset, std::string_view source,
                                                 std::vector<std::uint64_t> starts) {
  const std::uint64_t node_count = asset.nodes.size();
  // The division tests for overflow before multiplying, and the product then stays at the 64-bit
  // maximum; a wrapped, smaller bound would refuse proper trees. Testing starts.empty() first
  // keeps the division from dividing by zero.
  const std::uint64_t bound = starts.empty() || node_count <= std::numeric_limits<std::uint64_t>::max() / starts.size()
                                  ? node_count * starts.size()
                                  : std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> order;
  // The stack is filled in reverse so that pop_back takes the first start, and children are pushed
  // in reverse below for the same reason. From start 0 with children {3, 1}, and 4 under 1, the
  // order is 0, 3, 1, 4.
  std::vector<std::uint64_t> pending(starts.rbegin(), starts.rend());
  while (!pending.empty()) {
    const std::uint64_t node = pending.back();
    pending.pop_back();
    order.push_back(node);
    const std::vector<std::uint64_t>& children = asset.nodes[node].children;
    // All children are checked before they are pushed, so pending holds valid indices and the
    // subscript above stays inside the list.
    for (const std::uint64_t child : children) {
      if (auto checked = check_index(source, "nodes", child, asset.nodes.size()); !checked) {
        return std::unexpected(std::move(checked.error()));
      }
    }
    // Every pending node is still to be visited, so the walk's final length is at least this.
    if (children.size() > bound - order.size() - pending.size()) {
      // Take two nodes that list each other, with start 0 and so a bound of 2. Node 0 leaves 2 - 1
      // - 0 = 1 place, enough for its one child; node 1 leaves 2 - 2 - 0 = 0 and is the node named
      // here.
      return std::unexpected(HierarchyNotATree{std::string(source), node});
    }
    // The test above keeps visited plus pending nodes within the bound, so its unsigned
    // subtraction cannot wrap on a later turn.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return order;
}

vesk_math::Transform3d node_transform(const GltfNode& node) { return {node.translation, node.rotation, node.scale}; }

// The visitor has no catch-all, so a further projection kind in the model will not compile until
// it is handled here.
CameraProjection camera_projection(const GltfProjection& projection) {
  return std::visit(
      vesk::Overloaded{
          [](const vesk_assets::gltf::model::PerspectiveProjection& p) {
            return CameraProjection{PerspectiveProjection{p.yfov, p.aspect_ratio, p.znear, p.zfar}};
          },
          [](const vesk_assets::gltf::model::OrthographicProjection& p) {
            return CameraProjection{OrthographicProjection{p.xmag, p.ymag, p.znear, p.zfar}};
          },
      },
      projection);
}

using Components = std::map<std::string, JsonValue, std::less<>>;

// "mesh", and the morph weights and target names when the mesh's primitives have targets.
std::expected<void, DocumentError> add_mesh(const GltfAsset& asset, std::string_view source, const GltfNode& node,
                                            Components& components) {
  // The caller must have seen that node.mesh is set.
  const std::uint64_t index = *node.mesh;
  if (auto checked = check_index(source, "meshes", index, asset.meshes.size()); !checked) return checked;
  const vesk_assets::gltf::model::GltfMesh& mesh = asset.meshes[index];
  components.emplace("mesh", written(registry::write_mesh_instance({std::string(source), static_cast<std::uint32_t>(index)})));
  std::size_t target_count = 0;
  for (const auto& primitive : mesh.primitives) target_count = std::max(target_count, primitive.targets.size());
  // Without targets the node's own weights and the mesh's target names are left out as well.
  if (target_count == 0) return {};
  // A node's own weights are taken as they are; the mesh's defaults are padded with zeros to one
  // per target but never cut, so a longer list keeps its extra weights.
  vesk_render::scene::MorphWeights weights{node.weights ? *node.weights : mesh.weights};
  // Defaults {0.5} with three targets become {0.5, 0, 0}. The size test is needed because resize
  // would also shorten a longer list.
  if (!node.weights && weights.weights.size() < target_count) weights.weights.resize(target_count, 0.0f);
  components.emplace("morph_weights", written(registry::write_morph_weights(weights)));
  if (!mesh.target_names.empty()) {
    components.emplace("morph_target_names", written(registry::write_morph_target_names({mesh.target_names})));
  }
  return {};
}

// "skin", its joints as node references, when every joint is converted too.
std::expected<void, DocumentError> add_skin(const GltfAsset& asset, std::string_view source,
                                            const std::unordered_set<std::uint64_t>& converted, const GltfNode& node,
                                            Components& components) {
  const std::uint64_t index = *node.skin;
  if (auto checked = check_index(source, "skins", index, asset.skins.size()); !checked) return checked;
  std::optional<document::UnknownChildNode<std::uint64_t>> outside;
  const std::vector<std::uint64_t> joints =
      document::collect_child_nodes<std::uint64_t>(asset.skins[index].joints, converted, source, index, outside);
  // The joints go through no check_index: converted holds checked indices alone, so a joint past
  // the node list is missing from it and ends up here too. The three fields carry back the source,
  // the skin index and the first such joint.
  if (outside) {
    return std::unexpected(JointOutsideScene{std::move(outside->node_name), outside->context, outside->index});
  }
  // The ids put into joints are not live entities: each holds a node index and a zero, to be
  // replaced when the document is planned and spawned.
  SkinInstance skin{std::string(source), static_cast<std::uint32_t>(index), {}};
  skin.joints.reserve(joints.size());
  // A converted joint is a node index, below the node count.
  for (const std::uint64_t joint : joints) skin.joints.push_back({static_cast<std::uint32_t>(joint), 0});
  components.emplace("skin", written(registry::write_skin_instance(skin)));
  return {};
}

Converted<document::SceneNode> scene_node(const GltfAsset& asset, std::string_view source,
                                          const std::unordered_set<std::uint64_t>& converted, std::uint64_t index) {
  const GltfNode& node = asset.nodes[index];
  document::SceneNode out;
  out.name = node.name;
  out.id = static_cast<std::uint32_t>(index);
  if (node.parent) {
    if (auto checked = check_index(source, "nodes", *node.parent, asset.nodes.size()); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    // A parent the walk did not reach is dropped without an error, which makes this node a root.
    // The range check above still applies to such a parent.
    if (converted.contains(*node.parent)) out.parent = static_cast<std::uint32_t>(*node.parent);
  }
  out.components.emplace("transform", written(registry::write_transform(node_transform(node))));
  if (node.mesh) {
    if (auto added = add_mesh(asset, source, node, out.components); !added) return std::unexpected(std::move(added.error()));
  }
  if (node.skin) {
    if (auto added = add_skin(asset, source, converted, node, out.components); !added) {
      return std::unexpected(std::move(added.error()));
    }
  }
  if (node.camera) {
    if (auto checked = check_index(source, "cameras", *node.camera, asset.cameras.size()); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    out.components.emplace(
        "camera", written(registry::write_camera_projection(camera_projection(asset.cameras[*node.camera].projection))));
  }
  if (node.light) {
    if (auto checked = check_index(source, "lights", *node.light, asset.lights.size()); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    out.components.emplace("light", written(registry::write_punctual_light({asset.lights[*node.light]})));
  }
  return out;
}

}  // namespace gltf_document

std::expected<document::SceneDocument, DocumentError> gltf_to_scene_document(
    const vesk_assets::gltf::model::GltfAsset& asset, std::string_view source, std::optional<std::uint64_t> scene) {
  auto starts = gltf_document::start_nodes(asset, source, scene);
  if (!starts) return std::unexpected(std::move(starts.error()));
  auto order = gltf_document::walk_order(asset, source, std::move(*starts));
  if (!order) return std::unexpected(std::move(order.error()));
  // Built from the whole walk and not during the loop below, since a skin may name joints that
  // come later in the order than the node carrying it.
  const std::unordered_set<std::uint64_t> converted(order->begin(), order->end());
  document::SceneDocument out{std::string(source), {}};
  out.nodes.reserve(order->size());
  // Goes over the list and not the set, which keeps the pre-order and any repeated node.
  for (const std::uint64_t index : *order) {
    auto node = gltf_document::scene_node(asset, source, converted, index);
    if (!node) return std::unexpected(std::move(node.error()));
    out.nodes.push_back(std::move(*node));
  }
  return out;
}

}  // namespace vesk_scene::gltf
