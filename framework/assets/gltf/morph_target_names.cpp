/*
 * Looks for a usable name list in the mesh's extras, then in each primitive's in order, and
 * returns the first one found.
 */
#include "framework/assets/gltf/morph_target_names.h"

#include <optional>

namespace vesk_assets::gltf {

namespace morph_target_names_detail {

std::optional<std::vector<std::string>> names_in(const vesk_json::JsonValue& extras) {
  const vesk_json::JsonValue* names = extras.find("targetNames");
  if (names == nullptr || !names->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const vesk_json::JsonValue& name : *names->as_array()) {
    const std::string* text = name.as_string();
    // One element that is not a string discards the whole list, names already collected included.
    if (text == nullptr) return std::nullopt;
    out.push_back(*text);
  }
  return out;
}

}  // namespace morph_target_names_detail

std::vector<std::string> morph_target_names(const Mesh& mesh) {
  // An empty array counts as found, so it ends the search with no names.
  if (auto names = morph_target_names_detail::names_in(mesh.extras)) return std::move(*names);
  for (const Primitive& primitive : mesh.primitives) {
    if (auto names = morph_target_names_detail::names_in(primitive.extras)) return std::move(*names);
  }
  return {};
}

}  // namespace vesk_assets::gltf
