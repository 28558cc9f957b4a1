/*
 * Looks up the node's light extension through the generic reader, which applies the JsonRecord
 * rules declared for NodeLight.
 */
#include "framework/assets/gltf/node_light.h"

#include "framework/assets/gltf/data_extensions.h"

namespace vesk_assets::gltf {

std::expected<std::optional<NodeLight>, vesk_json::JsonError> read_node_light(const ExtensionMap& extensions) {
  return find_extension<NodeLight>(extensions, kNodeLightExtension);
}

}  // namespace vesk_assets::gltf
