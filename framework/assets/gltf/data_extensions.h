/*
 * Turns the raw values held in an ExtensionMap into typed records. A caller gives find_extension a
 * name and a record type; it looks up the entry and passes the value to read_extension, where the
 * JSON module fills the record from its JsonRecord field table. The structs hold the defaults as
 * member initialisers, while the tables further down fix the key names, the order of the array
 * form and which fields may be missing. A new extension record therefore needs both parts, kept in
 * step. Indices, factors and mode texts are kept as read for the import.
 */
#pragma once
// The typed records of the supported extensions, read on demand from the raw values that the
// extension maps of the document keep.
//
// They follow the document record rules, read from a value rather than from text: members come
// in ascending key order, each once (the map kept the later of two equal keys), so of two
// malformed members the one whose key sorts first is reported; an over-long array, record or
// fixed-length float array, fails with "invalid length <n>, expected fewer elements in array";
// no message carries a position. A consumer wraps a failure into its own import error.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/data_materials.h"
#include "framework/assets/gltf/data_rules.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

// EXT_meshopt_compression / KHR_meshopt_compression on a buffer view. The mode and filter texts
// are interpreted by the meshopt view decoding.
struct MeshoptView {
  Index buffer = 0;
  // The one number here that may be left out; the other four are required by the field table.
  Index byte_offset = 0;
  Index byte_length = 0;
  Index byte_stride = 0;
  Index count = 0;
  std::string mode;
  // Stands when the key is missing, so a consumer sees the same text for an absent filter and a
  // written "NONE".
  std::string filter = "NONE";
  bool operator==(const MeshoptView&) const = default;
};

// KHR_texture_basisu on a texture.
struct TextureSource {
  // Required when read, so this 0 is seen only in a record built in code; an object without the
  // key fails with "missing field `source`".
  Index source = 0;
  bool operator==(const TextureSource&) const = default;
};

// KHR_texture_transform on a texture reference.
struct TextureTransform {
  // The defaults of offset, rotation and scale together leave coordinates unchanged, so an empty
  // object reads as the identity transform.
  std::array<float, 2> offset{0.0f, 0.0f};
  float rotation = 0.0f;  // radians
  std::array<float, 2> scale{1.0f, 1.0f};
  // None is distinct from 0: the import can tell a reference that names no set here from one that
  // explicitly names set 0.
  std::optional<std::uint32_t> tex_coord;
  bool operator==(const TextureTransform&) const = default;
};

// pi/4 as the nearest float.
inline constexpr float kDefaultOuterConeAngle = 0.7853982f;

// Both angles have defaults, so "spot": {} yields a Spot of 0 and pi/4, while an absent or null
// spot leaves Light::spot empty.
struct Spot {
  float inner_cone_angle = 0.0f;
  float outer_cone_angle = kDefaultOuterConeAngle;
  bool operator==(const Spot&) const = default;
};

// The type text does not affect which members are read: a spot is kept whatever the type says, and
// a missing one is no error here.
struct Light {
  std::optional<std::string> name;
  std::array<float, 3> color{1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  std::string type;  // interpreted by the light import
  // None means the file gave no range, which stays distinguishable from a written 0.
  std::optional<float> range;
  std::optional<Spot> spot;
  bool operator==(const Light&) const = default;
};

// KHR_lights_punctual on the document root.
struct LightsPunctual {
  // Document order must be kept, since a node picks its light by position in this list.
  std::vector<Light> lights;
  bool operator==(const LightsPunctual&) const = default;
};

// The material extensions, one record each.
struct EmissiveStrength {
  float emissive_strength = 1.0f;
  bool operator==(const EmissiveStrength&) const = default;
};

struct Ior {
  float ior = 1.5f;
  bool operator==(const Ior&) const = default;
};

// Both factors start at 0, so an extension that gives only textures still reads with zero factors.
struct Clearcoat {
  float clearcoat_factor = 0.0f;
  std::optional<TextureInfo> clearcoat_texture;
  float clearcoat_roughness_factor = 0.0f;
  std::optional<TextureInfo> clearcoat_roughness_texture;
  std::optional<TextureInfo> clearcoat_normal_texture;
  bool operator==(const Clearcoat&) const = default;
};

struct Transmission {
  float transmission_factor = 0.0f;
  std::optional<TextureInfo> transmission_texture;
  bool operator==(const Transmission&) const = default;
};

// Factor and colour start at 1, unlike the zero defaults of Clearcoat, Transmission and Sheen; an
// empty object thus gives full strength and white.
struct Specular {
  float specular_factor = 1.0f;
  std::optional<TextureInfo> specular_texture;
  std::array<float, 3> specular_color_factor{1.0f, 1.0f, 1.0f};
  std::optional<TextureInfo> specular_color_texture;
  bool operator==(const Specular&) const = default;
};

struct Sheen {
  std::array<float, 3> sheen_color_factor{0.0f, 0.0f, 0.0f};
  std::optional<TextureInfo> sheen_color_texture;
  float sheen_roughness_factor = 0.0f;
  std::optional<TextureInfo> sheen_roughness_texture;
  bool operator==(const Sheen&) const = default;
};

struct Volume {
  float thickness_factor = 0.0f;
  std::optional<TextureInfo> thickness_texture;
  std::optional<float> attenuation_distance;  // none: no attenuation distance
  std::array<float, 3> attenuation_color{1.0f, 1.0f, 1.0f};
  bool operator==(const Volume&) const = default;
};

// MOZ_lightmap: a texture reference with an intensity.
struct Lightmap {
  Index index = 0;
  std::uint32_t tex_coord = 0;
  float intensity = 1.0f;
  // Optional around the map, so a written {} (an empty map) differs from an absent key (none).
  // TextureInfo holds a plain map, where both are empty.
  std::optional<ExtensionMap> extensions;  // none unless given
  bool operator==(const Lightmap&) const = default;
};

// Reads one extension value into its record `R`, or gives the reader's message (no position).
template <class R>
std::expected<R, vesk_json::JsonError> read_extension(const vesk_json::JsonValue& value) {
  // Works from an already parsed value, which is why errors from here have no line or column to
  // give.
  return vesk_json::record_from_tree<R>(value);
}

// The extension `name` of an element read into `R`: nothing when the map has no such entry.
template <class R>
std::expected<std::optional<R>, vesk_json::JsonError> find_extension(const ExtensionMap& extensions,
                                                                     std::string_view name) {
  // The map's std::less<> comparator allows a lookup by string_view without building a
  // std::string. Nothing ties the name to R, so the caller must pair them correctly.
  const auto found = extensions.find(name);
  // Absence is a success holding an empty optional, not an error. A key present with null is still
  // an entry and goes on to the reader.
  if (found == extensions.end()) return std::optional<R>{};
  auto read = read_extension<R>(found->second);
  // The error is wrapped again because the two expected types differ in their value: R there,
  // optional<R> here.
  if (!read) return std::unexpected(read.error());
  return std::optional<R>(std::move(*read));
}

}  // namespace vesk_assets::gltf

// Specialisations must be declared before anything instantiates the reader for their record. The
// templates above depend on R, so they are instantiated only where used, after these tables.
template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::MeshoptView> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::MeshoptView;
  // Appears in messages, as in "expected struct MeshoptView with 7 elements".
  static constexpr std::string_view name = "MeshoptView";
  // Declaration order decides the array form and which missing field is named, but not which
  // malformed member is reported: with byteOffset and byteLength both wrong, byteLength is
  // reported, as its key sorts first. An empty object fails on `buffer`.
  static constexpr auto fields = std::tuple{
      required("buffer", &R::buffer).as_usize(),
      defaulted("byteOffset", &R::byte_offset).as_usize(),
      required("byteLength", &R::byte_length).as_usize(),
      required("byteStride", &R::byte_stride).as_usize(),
      required("count", &R::count).as_usize(),
      required("mode", &R::mode),
      defaulted("filter", &R::filter),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::TextureSource> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::TextureSource;
  static constexpr std::string_view name = "TextureSource";
  static constexpr auto fields = std::tuple{
      required("source", &R::source).as_usize(),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::TextureTransform> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::TextureTransform;
  static constexpr std::string_view name = "TextureTransform";
  // As an array, [] fails with "invalid length 3": the first three fields take defaults, but
  // texCoord at position 3 is optional, not defaulted, and must be written, if only as null.
  static constexpr auto fields = std::tuple{
      defaulted("offset", &R::offset),
      defaulted("rotation", &R::rotation),
      defaulted("scale", &R::scale),
      optional("texCoord", &R::tex_coord),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Spot> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Spot;
  static constexpr std::string_view name = "Spot";
  // With both fields defaulted, even an empty array reads as a valid Spot.
  static constexpr auto fields = std::tuple{
      defaulted("innerConeAngle", &R::inner_cone_angle),
      defaulted("outerConeAngle", &R::outer_cone_angle),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Light> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Light;
  static constexpr std::string_view name = "Light";
  // The array ["a"] fails with "invalid length 3, expected struct Light with 6 elements": color
  // and intensity take defaults, and type at position 3 is the first field that cannot. Reordering
  // the entries would change both the array form and such messages.
  static constexpr auto fields = std::tuple{
      optional("name", &R::name),
      defaulted("color", &R::color),
      defaulted("intensity", &R::intensity),
      required("type", &R::type),
      optional("range", &R::range),
      optional("spot", &R::spot),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::LightsPunctual> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::LightsPunctual;
  static constexpr std::string_view name = "LightsPunctual";
  // A missing list reads as no lights; null is an error, since the field is defaulted rather than
  // optional.
  static constexpr auto fields = std::tuple{
      defaulted("lights", &R::lights),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::EmissiveStrength> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::EmissiveStrength;
  static constexpr std::string_view name = "EmissiveStrength";
  static constexpr auto fields = std::tuple{
      defaulted("emissiveStrength", &R::emissive_strength),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Ior> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Ior;
  static constexpr std::string_view name = "Ior";
  static constexpr auto fields = std::tuple{
      defaulted("ior", &R::ior),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Clearcoat> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Clearcoat;
  static constexpr std::string_view name = "Clearcoat";
  // The normal texture comes last in the array form, although its key sorts ahead of the roughness
  // keys when members are read from an object.
  static constexpr auto fields = std::tuple{
      defaulted("clearcoatFactor", &R::clearcoat_factor),
      optional("clearcoatTexture", &R::clearcoat_texture),
      defaulted("clearcoatRoughnessFactor", &R::clearcoat_roughness_factor),
      optional("clearcoatRoughnessTexture", &R::clearcoat_roughness_texture),
      optional("clearcoatNormalTexture", &R::clearcoat_normal_texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Transmission> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Transmission;
  static constexpr std::string_view name = "Transmission";
  static constexpr auto fields = std::tuple{
      defaulted("transmissionFactor", &R::transmission_factor),
      optional("transmissionTexture", &R::transmission_texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Specular> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Specular;
  static constexpr std::string_view name = "Specular";
  // Factors may be missing but not null; textures may be either. The other material tables follow
  // the same split.
  static constexpr auto fields = std::tuple{
      defaulted("specularFactor", &R::specular_factor),
      optional("specularTexture", &R::specular_texture),
      defaulted("specularColorFactor", &R::specular_color_factor),
      optional("specularColorTexture", &R::specular_color_texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Sheen> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Sheen;
  static constexpr std::string_view name = "Sheen";
  static constexpr auto fields = std::tuple{
      defaulted("sheenColorFactor", &R::sheen_color_factor),
      optional("sheenColorTexture", &R::sheen_color_texture),
      defaulted("sheenRoughnessFactor", &R::sheen_roughness_factor),
      optional("sheenRoughnessTexture", &R::sheen_roughness_texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Volume> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Volume;
  static constexpr std::string_view name = "Volume";
  // attenuationDistance is optional rather than defaulted because it has no number to fall back
  // on; an absent key and null both give none.
  static constexpr auto fields = std::tuple{
      defaulted("thicknessFactor", &R::thickness_factor),
      optional("thicknessTexture", &R::thickness_texture),
      optional("attenuationDistance", &R::attenuation_distance),
      defaulted("attenuationColor", &R::attenuation_color),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Lightmap> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Lightmap;
  static constexpr std::string_view name = "Lightmap";
  // Only index is required, so the array [3] reads as texture 3, set 0, intensity 1 and no
  // extensions. The same array fails for a TextureInfo, whose scale and strength are optional.
  // Making extensions optional() here would make [3] fail too.
  static constexpr auto fields = std::tuple{
      required("index", &R::index).as_usize(),
      defaulted("texCoord", &R::tex_coord),
      defaulted("intensity", &R::intensity),
      defaulted("extensions", &R::extensions),
  };
};
