/*
 * Writes the import settings as one line of JSON, naming each renderer feature through a table
 * indexed by the enum's value. Equal settings give equal text, but the same features listed in
 * another order give different text, as the list is written unsorted.
 */
#include "framework/assets/gltf/import_settings.h"

#include <array>

#include "framework/json/json.h"

namespace vesk_assets::gltf {

std::string_view material_feature_name(model::MaterialFeature feature) {
  // A name's position must be its enumerator's value. The array's size comes from
  // kMaterialFeatureCount, so a name left out at the end would compile and read as empty.
  static constexpr std::array<std::string_view, model::kMaterialFeatureCount> names{
      "Emissive", "Occlusion",    "AlphaMask",    "AlphaBlend", "DoubleSided", "Unlit",  "TextureTransform", "SecondUv",
      "Clearcoat", "Transmission", "Ior",          "Specular",   "Sheen",       "Volume", "Lightmap",
  };
  const auto code = static_cast<std::size_t>(feature);
  // A value beyond the table gives an empty view instead of an out-of-bounds read.
  return code < names.size() ? names[code] : std::string_view();
}

std::string gltf_import_settings_json(const GltfImportSettings& settings) {
  vesk_json::JsonWriter out(vesk_json::Layout::compact);
  out.begin_object();
  out.key("mipmaps");
  out.boolean(settings.mipmaps);
  out.key("capabilities");
  out.begin_object();
  out.key("bc");
  out.boolean(settings.capabilities.bc);
  out.key("astc_ldr");
  out.boolean(settings.capabilities.astc_ldr);
  out.key("astc_hdr");
  out.boolean(settings.capabilities.astc_hdr);
  out.key("etc2");
  out.boolean(settings.capabilities.etc2);
  out.end_object();
  out.key("generate_tangents");
  out.boolean(settings.generate_tangents);
  out.key("renderer_features");
  out.begin_array();
  for (const model::MaterialFeature feature : settings.renderer_features) out.string(material_feature_name(feature));
  out.end_array();
  out.end_object();
  return out.take();
}

}  // namespace vesk_assets::gltf
