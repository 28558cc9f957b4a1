#pragma once
// The material's JSON form, read side: a lenient reader for every record of the material (object
// or array form, defaults for absent keys, one-key objects for unit variants), and the value
// writers that material_to_json (material_content.h) builds on.
//
// Reading is done by the JSON module's record rules wherever they give this form's texts, and by
// hand where they do not (the alpha mode and the procedural preset). Every field the form does
// not require is `defaulted`, optional ones too, so a short array completes them as an absent key
// does; only a record with a required field can be too short, and it is named with its element
// count ("struct MaterialTexture with 4 elements").
//
// Colours and leases pass over keys they do not know, and so does the content of a mask; every
// other record refuses them. The keys passed over are caught afterwards by the caller comparing
// the input with what material_to_json writes back.
//
// Writing goes through the functions below, never through the module's JsonWriter::write: that
// one would give floats in their shortest f32 text, a NaN as 0.0 and every "sampling" key. The
// alpha mode and preset codecs have no write, so such a write does not compile.
#include <expected>
#include <string_view>
#include <tuple>

#include "framework/json/json.h"
#include "framework/math/colour.h"
#include "framework/render/asset_lease.h"
#include "framework/render/material/extensions.h"
#include "framework/render/material/material.h"
#include "framework/render/material/stylised.h"
#include "framework/render/material/texture.h"

namespace vesk_render::material {

// The fields of a material object (the object of a scene document's "material" entry with its
// "id" taken out), read in ascending key order: a key outside the material's 25 fails with
// "unknown field", a value of the wrong form with its record's text, the first failure in key
// order wins, and absent keys take the material's defaults. A value that is not an object fails
// with the invalid-type error expecting "a map". Errors carry no position: they all belong to
// the material object as a whole.
std::expected<Material, vesk_json::JsonError> decode_material(const vesk_json::JsonValue& fields);

// The value forms of the writer. A float is its exact 64-bit widening, or null when it is not
// finite; records are objects with every field; a texture writes "sampling" only when it is
// `Linear`; unit variants are their names, variants with data one-key objects.
vesk_json::JsonValue material_fields_to_json(const Material& material);
vesk_json::JsonValue to_json(const vesk_math::LinearRgba& colour);
vesk_json::JsonValue to_json(const AssetLease& lease);
vesk_json::JsonValue to_json(const MaterialTexture& texture);
vesk_json::JsonValue to_json(const AlphaMode& mode);
vesk_json::JsonValue to_json(const ProceduralPreset& preset);

}  // namespace vesk_render::material

// Colours: all four channels required; unknown keys are passed over.
template <>
struct vesk_json::JsonRecord<vesk_math::LinearRgba> {
  static constexpr std::string_view name = "LinearRgba";
  static constexpr auto fields = std::tuple{
      vesk_json::required("r", &vesk_math::LinearRgba::r),
      vesk_json::required("g", &vesk_math::LinearRgba::g),
      vesk_json::required("b", &vesk_math::LinearRgba::b),
      vesk_json::required("a", &vesk_math::LinearRgba::a),
  };
};

// Both fields required; unknown keys are passed over.
template <>
struct vesk_json::JsonRecord<vesk_render::AssetLease> {
  static constexpr std::string_view name = "AssetLease";
  static vesk_render::AssetLease defaults() { return {0, 0}; }
  static constexpr auto fields = std::tuple{
      vesk_json::required("index", &vesk_render::AssetLease::index),
      vesk_json::required("generation", &vesk_render::AssetLease::generation),
  };
};

template <>
struct vesk_json::JsonEnum<vesk_render::material::TextureSampling> {
  static constexpr std::array names = {
      vesk_json::EnumName{vesk_render::material::TextureSampling::Nearest, "Nearest"},
      vesk_json::EnumName{vesk_render::material::TextureSampling::Linear, "Linear"},
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::UvTransform> {
  using T = vesk_render::material::UvTransform;
  static constexpr std::string_view name = "UvTransform";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("offset", &T::offset),
      vesk_json::defaulted("rotation", &T::rotation),
      vesk_json::defaulted("scale", &T::scale),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::MaterialTexture> {
  using T = vesk_render::material::MaterialTexture;
  static constexpr std::string_view name = "MaterialTexture";
  static constexpr bool deny_unknown_fields = true;
  // The lease is required, so this placeholder never survives a successful read.
  static T defaults() { return T{vesk_render::kNoAsset}; }
  static constexpr auto fields = std::tuple{
      vesk_json::required("texture", &T::texture),
      vesk_json::defaulted("tex_coord", &T::tex_coord),
      vesk_json::defaulted("transform", &T::transform),
      vesk_json::defaulted("sampling", &T::sampling),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::Specular> {
  using T = vesk_render::material::Specular;
  static constexpr std::string_view name = "Specular";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("factor", &T::factor),
      vesk_json::defaulted("color", &T::color),
      vesk_json::defaulted("texture", &T::texture),
      vesk_json::defaulted("color_texture", &T::color_texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::Clearcoat> {
  using T = vesk_render::material::Clearcoat;
  static constexpr std::string_view name = "Clearcoat";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("factor", &T::factor),
      vesk_json::defaulted("roughness", &T::roughness),
      vesk_json::defaulted("texture", &T::texture),
      vesk_json::defaulted("roughness_texture", &T::roughness_texture),
      vesk_json::defaulted("normal_texture", &T::normal_texture),
      vesk_json::defaulted("normal_scale", &T::normal_scale),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::Sheen> {
  using T = vesk_render::material::Sheen;
  static constexpr std::string_view name = "Sheen";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("color", &T::color),
      vesk_json::defaulted("roughness", &T::roughness),
      vesk_json::defaulted("color_texture", &T::color_texture),
      vesk_json::defaulted("roughness_texture", &T::roughness_texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::Transmission> {
  using T = vesk_render::material::Transmission;
  static constexpr std::string_view name = "Transmission";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("factor", &T::factor),
      vesk_json::defaulted("texture", &T::texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::Volume> {
  using T = vesk_render::material::Volume;
  static constexpr std::string_view name = "Volume";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("thickness", &T::thickness),
      vesk_json::defaulted("attenuation_distance", &T::attenuation_distance),
      vesk_json::defaulted("attenuation_color", &T::attenuation_color),
      vesk_json::defaulted("thickness_texture", &T::thickness_texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::ToonThreshold> {
  using T = vesk_render::material::ToonThreshold;
  static constexpr std::string_view name = "ToonThreshold";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("value", &T::value),
      vesk_json::defaulted("texture", &T::texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::ToonHighlight> {
  using T = vesk_render::material::ToonHighlight;
  static constexpr std::string_view name = "ToonHighlight";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("strength", &T::strength),
      vesk_json::defaulted("threshold", &T::threshold),
      vesk_json::defaulted("exponent", &T::exponent),
      vesk_json::defaulted("mask_cutoff", &T::mask_cutoff),
      vesk_json::defaulted("texture", &T::texture),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::Toon> {
  using T = vesk_render::material::Toon;
  static constexpr std::string_view name = "Toon";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("ramp", &T::ramp),
      vesk_json::defaulted("shadow_tint", &T::shadow_tint),
      vesk_json::defaulted("rim_color", &T::rim_color),
      vesk_json::defaulted("rim_width", &T::rim_width),
      vesk_json::defaulted("matcap", &T::matcap),
      vesk_json::defaulted("matcap_strength", &T::matcap_strength),
      vesk_json::defaulted("threshold", &T::threshold),
      vesk_json::defaulted("highlight", &T::highlight),
      vesk_json::defaulted("authored_color", &T::authored_color),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::Outline> {
  using T = vesk_render::material::Outline;
  static constexpr std::string_view name = "Outline";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("color", &T::color),
      vesk_json::defaulted("width", &T::width),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::Lightmap> {
  using T = vesk_render::material::Lightmap;
  static constexpr std::string_view name = "Lightmap";
  static constexpr bool deny_unknown_fields = true;
  // The texture is required, so this placeholder never survives a successful read.
  static T defaults() { return T{vesk_render::material::MaterialTexture{vesk_render::kNoAsset}}; }
  static constexpr auto fields = std::tuple{
      vesk_json::required("texture", &T::texture),
      vesk_json::defaulted("intensity", &T::intensity),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::StylisedWater> {
  using T = vesk_render::material::StylisedWater;
  static constexpr std::string_view name = "StylisedWater";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("shallow_color", &T::shallow_color),
      vesk_json::defaulted("deep_color", &T::deep_color),
      vesk_json::defaulted("depth", &T::depth),
      vesk_json::defaulted("tint_distance", &T::tint_distance),
      vesk_json::defaulted("normal_strength", &T::normal_strength),
      vesk_json::defaulted("foam_width", &T::foam_width),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::FlowEmission> {
  using T = vesk_render::material::FlowEmission;
  static constexpr std::string_view name = "FlowEmission";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("color", &T::color),
      vesk_json::defaulted("intensity", &T::intensity),
      vesk_json::defaulted("flicker", &T::flicker),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::Weathering> {
  using T = vesk_render::material::Weathering;
  static constexpr std::string_view name = "Weathering";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("dirt", &T::dirt),
      vesk_json::defaulted("wear", &T::wear),
      vesk_json::defaulted("moss", &T::moss),
      vesk_json::defaulted("dirt_color", &T::dirt_color),
      vesk_json::defaulted("wear_color", &T::wear_color),
      vesk_json::defaulted("moss_color", &T::moss_color),
  };
};

// The name of a unit variant, or a one-key object holding null; a mask only as a one-key object
// holding its content object.
template <>
struct vesk_json::JsonCodec<vesk_render::material::AlphaMode> {
  static std::expected<vesk_render::material::AlphaMode, vesk_json::JsonError> read(const vesk_json::JsonNode& node);
};

// A one-key object whose value is the carried record, in either record form.
template <>
struct vesk_json::JsonCodec<vesk_render::material::ProceduralPreset> {
  static std::expected<vesk_render::material::ProceduralPreset, vesk_json::JsonError> read(
      const vesk_json::JsonNode& node);
};

template <>
struct vesk_json::JsonRecord<vesk_render::material::ProceduralMaterial> {
  using T = vesk_render::material::ProceduralMaterial;
  static constexpr std::string_view name = "ProceduralMaterial";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("preset", &T::preset),
      vesk_json::defaulted("time", &T::time),
      vesk_json::defaulted("scale", &T::scale),
      vesk_json::defaulted("flow", &T::flow),
  };
};

// Field order is the material's; decode_material insists on an object.
template <>
struct vesk_json::JsonRecord<vesk_render::material::Material> {
  using T = vesk_render::material::Material;
  static constexpr std::string_view name = "Material";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("base_color", &T::base_color),
      vesk_json::defaulted("base_color_texture", &T::base_color_texture),
      vesk_json::defaulted("metallic", &T::metallic),
      vesk_json::defaulted("roughness", &T::roughness),
      vesk_json::defaulted("metallic_roughness_texture", &T::metallic_roughness_texture),
      vesk_json::defaulted("normal_texture", &T::normal_texture),
      vesk_json::defaulted("normal_scale", &T::normal_scale),
      vesk_json::defaulted("occlusion_texture", &T::occlusion_texture),
      vesk_json::defaulted("occlusion_strength", &T::occlusion_strength),
      vesk_json::defaulted("emissive", &T::emissive),
      vesk_json::defaulted("emissive_strength", &T::emissive_strength),
      vesk_json::defaulted("emissive_texture", &T::emissive_texture),
      vesk_json::defaulted("alpha_mode", &T::alpha_mode),
      vesk_json::defaulted("double_sided", &T::double_sided),
      vesk_json::defaulted("unlit", &T::unlit),
      vesk_json::defaulted("ior", &T::ior),
      vesk_json::defaulted("specular", &T::specular),
      vesk_json::defaulted("clearcoat", &T::clearcoat),
      vesk_json::defaulted("sheen", &T::sheen),
      vesk_json::defaulted("transmission", &T::transmission),
      vesk_json::defaulted("volume", &T::volume),
      vesk_json::defaulted("toon", &T::toon),
      vesk_json::defaulted("outline", &T::outline),
      vesk_json::defaulted("lightmap", &T::lightmap),
      vesk_json::defaulted("procedural", &T::procedural),
  };
};
