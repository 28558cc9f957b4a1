/*
 * Hands the document text to the JSON module, which fills Root's field table.
 */
#include "framework/assets/gltf/data_root.h"

namespace vesk_assets::gltf {

std::expected<Root, vesk_json::JsonError> read_gltf_root(std::string_view text) {
  return vesk_json::record_from_text<Root>(text);
}

}  // namespace vesk_assets::gltf
