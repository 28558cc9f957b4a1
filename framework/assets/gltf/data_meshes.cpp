/*
 * Reads an attribute object into a map, naming wrong index values "usize" in messages.
 */
#include "framework/assets/gltf/data_meshes.h"

namespace vesk_assets::gltf {

std::expected<AttributeMap, vesk_json::JsonError> read_attribute_map(const vesk_json::JsonNode& node) {
  return vesk_json::detail::read_with_number_name<AttributeMap>(node, "usize");
}

}  // namespace vesk_assets::gltf
