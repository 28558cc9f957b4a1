/*
 * Turns the document's scenes into asset scenes and picks the default one, reporting the first bad
 * reference as an error. The node list passed in must already have its parent links set, because
 * the root check reads them.
 */
#include "framework/assets/gltf/scene_convert.h"

namespace vesk_assets::gltf {

std::expected<model::GltfAssetScene, GltfError> convert_scene(const Scene& scene,
                                                              std::span<const model::GltfNode> nodes) {
  for (const Index root_node : scene.nodes) {
    // Must come before the parent test, which indexes with this value; with 3 nodes, root 3 is
    // refused.
    if (root_node >= nodes.size()) return std::unexpected(GltfError{errors::Index{"node", root_node, nodes.size()}});
    if (nodes[root_node].parent)
      return std::unexpected(GltfError{errors::Node{root_node, "is a scene root but also has a parent"}});
  }
  return model::GltfAssetScene{scene.name, std::vector<std::uint64_t>(scene.nodes.begin(), scene.nodes.end())};
}

std::expected<std::vector<model::GltfAssetScene>, GltfError> convert_scenes(const Root& root,
                                                                            std::span<const model::GltfNode> nodes) {
  std::vector<model::GltfAssetScene> scenes;
  scenes.reserve(root.scenes.size());
  for (const Scene& scene : root.scenes) {
    auto converted = convert_scene(scene, nodes);
    if (!converted) return std::unexpected(std::move(converted.error()));
    scenes.push_back(std::move(*converted));
  }
  return scenes;
}

std::expected<std::optional<std::uint64_t>, GltfError> default_scene(const Root& root) {
  if (root.scene) {
    // Also refuses any index when the document has no scenes, since 0 >= 0 holds.
    if (*root.scene >= root.scenes.size())
      return std::unexpected(GltfError{errors::Index{"scene", *root.scene, root.scenes.size()}});
    return std::optional<std::uint64_t>(*root.scene);
  }
  if (!root.scenes.empty()) return std::optional<std::uint64_t>(0);
  // Success with an empty optional: having no scene is not an error.
  return std::optional<std::uint64_t>{};
}

}  // namespace vesk_assets::gltf
