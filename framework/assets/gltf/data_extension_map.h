#pragma once
// The "extensions" object of a document element: each extension's value kept unread, as a JSON
// value, until the import step that needs it reads it into its record (data_extensions.h).
#include <array>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json/json.h"

namespace vesk_assets::gltf {

// Extension name to its raw value, ordered by name; a name given twice keeps the later value.
using ExtensionMap = std::map<std::string, vesk_json::JsonValue, std::less<>>;

// Reads a JSON object node into an ExtensionMap ("invalid type: ..., expected a map" otherwise).
std::expected<ExtensionMap, vesk_json::JsonError> read_extension_map(const vesk_json::JsonNode& node);

// The extensions the importer reads, in this order; "KHR_mesh_quantization" is only accepted as
// required, its data needing no reading of its own.
inline constexpr std::array<std::string_view, 17> supported_extensions = {
    "KHR_lights_punctual",
    "KHR_materials_clearcoat",
    "KHR_materials_emissive_strength",
    "KHR_materials_ior",
    "KHR_materials_sheen",
    "KHR_materials_specular",
    "KHR_materials_transmission",
    "KHR_materials_unlit",
    "KHR_materials_volume",
    "KHR_mesh_quantization",
    "KHR_texture_basisu",
    "KHR_texture_transform",
    "EXT_meshopt_compression",
    "KHR_meshopt_compression",
    "MOZ_lightmap",
    "VRMC_springBone",
    "VRMC_springBone_extended_collider",
};

bool is_supported_extension(std::string_view name);

// The names, in order, that are not supported (compared exactly: case matters).
std::vector<std::string> filter_unsupported_extensions(const std::vector<std::string>& names);

}  // namespace vesk_assets::gltf
