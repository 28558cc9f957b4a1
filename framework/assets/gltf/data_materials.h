#pragma once
// Document records of materials, texture references and images. They carry what the file says;
// no factor is clamped, no alpha mode compared, no index resolved here. The glTF material record
// is not the render material.
#include <array>
#include <optional>
#include <string>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/data_rules.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

// A reference to a texture. One record for every reference form: a normal texture may carry
// `strength` and an occlusion texture `scale`, and both are kept; their defaults are the import's.
struct TextureInfo {
  Index index = 0;
  std::uint32_t tex_coord = 0;
  std::optional<float> scale;
  std::optional<float> strength;
  ExtensionMap extensions;  // holds KHR_texture_transform
  bool operator==(const TextureInfo&) const = default;
};

struct PbrMetallicRoughness {
  std::array<float, 4> base_color_factor{1.0f, 1.0f, 1.0f, 1.0f};
  std::optional<TextureInfo> base_color_texture;
  float metallic_factor = 1.0f;
  float roughness_factor = 1.0f;
  std::optional<TextureInfo> metallic_roughness_texture;
  bool operator==(const PbrMetallicRoughness&) const = default;
};

// A new "OPAQUE", the alpha mode of a material that names none.
std::string default_alpha_mode();

struct Material {
  std::optional<std::string> name;
  std::optional<PbrMetallicRoughness> pbr_metallic_roughness;
  std::optional<TextureInfo> normal_texture;
  std::optional<TextureInfo> occlusion_texture;
  std::optional<TextureInfo> emissive_texture;
  std::array<float, 3> emissive_factor{0.0f, 0.0f, 0.0f};
  std::string alpha_mode = default_alpha_mode();  // stored as written, "mask" included
  float alpha_cutoff = 0.5f;
  bool double_sided = false;
  ExtensionMap extensions;
  bool operator==(const Material&) const = default;
};

// One image source; neither of them is an error only once a texture uses the image.
struct Image {
  std::optional<std::string> uri;
  std::optional<Index> buffer_view;
  bool operator==(const Image&) const = default;
};

}  // namespace vesk_assets::gltf

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::TextureInfo> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::TextureInfo;
  static constexpr std::string_view name = "TextureInfo";
  static constexpr auto fields = std::tuple{
      required("index", &R::index).as_usize(),
      defaulted("texCoord", &R::tex_coord),
      optional("scale", &R::scale),
      optional("strength", &R::strength),
      defaulted("extensions", &R::extensions),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::PbrMetallicRoughness> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::PbrMetallicRoughness;
  static constexpr std::string_view name = "PbrMetallicRoughness";
  static constexpr auto fields = std::tuple{
      defaulted("baseColorFactor", &R::base_color_factor),
      optional("baseColorTexture", &R::base_color_texture),
      defaulted("metallicFactor", &R::metallic_factor),
      defaulted("roughnessFactor", &R::roughness_factor),
      optional("metallicRoughnessTexture", &R::metallic_roughness_texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Material> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Material;
  static constexpr std::string_view name = "Material";
  static constexpr auto fields = std::tuple{
      optional("name", &R::name),
      optional("pbrMetallicRoughness", &R::pbr_metallic_roughness),
      optional("normalTexture", &R::normal_texture),
      optional("occlusionTexture", &R::occlusion_texture),
      optional("emissiveTexture", &R::emissive_texture),
      defaulted("emissiveFactor", &R::emissive_factor),
      defaulted("alphaMode", &R::alpha_mode),
      defaulted("alphaCutoff", &R::alpha_cutoff),
      defaulted("doubleSided", &R::double_sided),
      defaulted("extensions", &R::extensions),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Image> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Image;
  static constexpr std::string_view name = "Image";
  static constexpr auto fields = std::tuple{
      optional("uri", &R::uri),
      optional("bufferView", &R::buffer_view).as_usize(),
  };
};
