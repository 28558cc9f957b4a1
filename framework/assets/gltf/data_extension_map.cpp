/*
 * Reads an element's extension object into a map and picks out the names missing from the fixed
 * supported list, keeping repeated names.
 */
#include "framework/assets/gltf/data_extension_map.h"

#include <algorithm>

namespace vesk_assets::gltf {

std::expected<ExtensionMap, vesk_json::JsonError> read_extension_map(const vesk_json::JsonNode& node) {
  return vesk_json::read_value<ExtensionMap>(node);
}

bool is_supported_extension(std::string_view name) {
  // A linear scan, because the list is not sorted: "EXT_meshopt_compression" follows
  // "KHR_texture_transform".
  return std::find(supported_extensions.begin(), supported_extensions.end(), name) != supported_extensions.end();
}

std::vector<std::string> filter_unsupported_extensions(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names) {
    if (!is_supported_extension(name)) out.push_back(name);
  }
  return out;
}

}  // namespace vesk_assets::gltf
