#include "framework/render/material/material_json.h"
#include "framework/scene/scene_component_json.h"

namespace vesk_scene::registry {
namespace material_component_json {

using vesk_render::material_content::MaterialIr;

// The material's own reader works on a copy without the id and gives no position, so every
// failure is made about the whole value.
std::expected<MaterialIr, vesk_json::JsonError> read(const vesk_json::JsonNode& node) {
  if (node.kind() != vesk_json::JsonKind::object) return std::unexpected(node.invalid_type("a map"));
  vesk_json::JsonValue fields = node.to_value();
  std::optional<vesk_json::JsonValue> id = fields.take("id");
  if (!id) return std::unexpected(node.error("missing field `id`"));
  if (!id->is_string()) return std::unexpected(node.error("material id must be a string"));
  auto material = vesk_render::material::decode_material(fields);
  if (!material) return std::unexpected(node.error(std::move(material.error().message)));
  return MaterialIr{*id->as_string(), std::move(*material)};
}

}  // namespace material_component_json

Decoded<vesk_render::material_content::MaterialIr> decode_material_component(const vesk_json::JsonValue& input) {
  return vesk_json::read_tree_tracked<vesk_render::material_content::MaterialIr>(input,
                                                                                 material_component_json::read);
}

Written write_material_component(const vesk_render::material_content::MaterialIr& value) {
  return vesk_render::material_content::material_to_json(value);
}

}  // namespace vesk_scene::registry
