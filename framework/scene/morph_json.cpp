/*
 * Converts morph weights and morph target names between plain JSON arrays and their wrapper
 * structs. Decoding reads a bare vector through the tracked reader and wraps it only once that has
 * succeeded; writing unwraps it again.
 */
#include "framework/scene/component_value_writing.h"
#include "framework/scene/scene_component_json.h"

namespace vesk_scene::registry {

Decoded<vesk_render::scene::MorphWeights> decode_morph_weights(const vesk_json::JsonValue& input) {
  auto weights = vesk_json::record_from_tree_tracked<std::vector<float>>(input);
  if (!weights) return std::unexpected(std::move(weights.error()));
  return vesk_render::scene::MorphWeights{std::move(*weights)};
}

Written write_morph_weights(const vesk_render::scene::MorphWeights& value) {
  return component_writing::f32_array_json(value.weights);
}

Decoded<vesk_render::scene::MorphTargetNames> decode_morph_target_names(const vesk_json::JsonValue& input) {
  auto names = vesk_json::record_from_tree_tracked<std::vector<std::string>>(input);
  if (!names) return std::unexpected(std::move(names.error()));
  return vesk_render::scene::MorphTargetNames{std::move(*names)};
}

Written write_morph_target_names(const vesk_render::scene::MorphTargetNames& value) {
  vesk_json::JsonArray out;
  out.reserve(value.names.size());
  // Order and duplicates are kept, so entry i of the array is name i of the value.
  for (const std::string& name : value.names) out.emplace_back(name);
  return vesk_json::JsonValue(std::move(out));
}

}  // namespace vesk_scene::registry
