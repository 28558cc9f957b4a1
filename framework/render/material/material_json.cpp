/*
 * Converts render materials to and from JSON trees. Reading relies on the vesk_json record reader,
 * with codecs here for the two variants, alpha mode and procedural preset. Writing recurses
 * between material_json_record, which walks a type's field list, and material_json_value, which
 * picks a form by type and hands some types to the to_json overloads. Both directions share the
 * name arrays. A failed read returns a JsonError, while writing has no error result.
 */
#include "framework/render/material/material_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

namespace {

using vesk_json::JsonError;
using vesk_json::JsonKind;
using vesk_json::JsonNode;
using vesk_json::JsonValue;
namespace render_material = vesk_render::material;

// What a mask carries; other keys of its content object are passed over.
struct MaterialJsonMaskContent {
  float cutoff = 0.0f;
};

}  // namespace

template <>
struct vesk_json::JsonRecord<MaterialJsonMaskContent> {
  static constexpr std::string_view name = "Mask";
  static constexpr auto fields = std::tuple{vesk_json::required("cutoff", &MaterialJsonMaskContent::cutoff)};
};

namespace {

// Position matters in both arrays: the writers index them with the variant's index() and the
// readers switch on the position found. With "Mask" and "Blend" swapped, a blended material would
// be written as "Mask".
constexpr std::array<std::string_view, 3> kMaterialJsonAlphaModeNames = {"Opaque", "Mask", "Blend"};
constexpr std::array<std::string_view, 4> kMaterialJsonPresetNames = {"Water", "Fire", "Energy", "Weathering"};

template <std::size_t N>
JsonError material_json_unknown_variant(const JsonNode& node, std::string_view name,
                                        const std::array<std::string_view, N>& names) {
  return node.error(vesk_json::detail::unknown_variant_message(name, names.data(), names.size()));
}

// An unknown name gives N, one past the last position; callers compare against the size or let the
// switch's default take it.
template <std::size_t N>
std::size_t material_json_variant_index(std::string_view name, const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return i;
  }
  return N;
}

// The record type to read comes from the preset's own `parameters` member, so the parameters sit
// directly under the preset's key with no level between.
template <class Preset>
std::expected<render_material::ProceduralPreset, JsonError> material_json_read_preset(const JsonNode& content) {
  auto parameters = vesk_json::read_as_record<decltype(Preset::parameters)>(content);
  if (!parameters) return std::unexpected(parameters.error());
  return render_material::ProceduralPreset{Preset{*parameters}};
}

// Writing ----------------------------------------------------------------------------------------

// A float as the number of its exact widening; the reader refuses the null a non-finite one
// becomes wherever a number is required.
JsonValue material_json_number(float value) {
  if (!std::isfinite(value)) return JsonValue(nullptr);
  // The double holds the float's exact value: a roughness of 0.85f becomes about
  // 0.850000023841858, and narrowing that gives the same float back.
  return JsonValue(static_cast<double>(value));
}

// Declared ahead because material_json_record calls it and it calls material_json_record; for a
// plain float, argument-dependent lookup would not find a later declaration.
template <class T>
JsonValue material_json_value(const T& value);

// The positions of a record's fields in ascending key order, the order the object keeps them in.
template <class T>
constexpr auto material_json_sorted_fields() {
  constexpr auto keys = vesk_json::detail::field_keys<T>();
  // Positions are sorted, not the keys themselves, so that one index still finds both key and
  // value. Keys declared r, g, b, a would give {3, 2, 1, 0}.
  std::array<std::size_t, keys.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

template <class T>
JsonValue material_json_record(const T& value) {
  static constexpr auto keys = vesk_json::detail::field_keys<T>();
  static constexpr auto sorted = material_json_sorted_fields<T>();
  // Values are built in declaration order, so values[i] belongs to keys[i]. The sorted positions
  // name each index once, which is why the loop below may move the values out.
  std::array<JsonValue, keys.size()> values = std::apply(
      [&](const auto&... field) {
        return std::array<JsonValue, keys.size()>{material_json_value(value.*(field.member))...};
      },
      vesk_json::JsonRecord<T>::fields);
  // Inserted in key order, each member goes straight to the end of the tree.
  vesk_json::JsonObject object;
  for (const std::size_t i : sorted) object.emplace_hint(object.end(), std::string(keys[i]), std::move(values[i]));
  return JsonValue(std::move(object));
}

template <class T>
JsonValue material_json_value(const T& value) {
  if constexpr (std::is_same_v<T, float>) {
    return material_json_number(value);
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint32_t>) {
    return JsonValue(value);
  } else if constexpr (std::is_same_v<T, render_material::TextureSampling>) {
    return JsonValue(vesk_json::enum_name(value));
  } else if constexpr (std::is_same_v<T, std::array<float, 2>>) {
    vesk_json::JsonArray pair;
    pair.reserve(2);
    pair.push_back(material_json_number(value[0]));
    pair.push_back(material_json_number(value[1]));
    return JsonValue(std::move(pair));
  } else if constexpr (vesk_json::detail::is_optional<T>::value) {
    // An absent optional is written as null. A present one goes through this function again, so an
    // optional texture still reaches its to_json.
    if (!value) return JsonValue(nullptr);
    return material_json_value(*value);
  } else if constexpr (std::is_same_v<T, vesk_math::LinearRgba> || std::is_same_v<T, vesk_render::AssetLease> ||
                       std::is_same_v<T, render_material::MaterialTexture> || std::is_same_v<T, render_material::AlphaMode> ||
                       std::is_same_v<T, render_material::ProceduralPreset>) {
    return render_material::to_json(value);
  } else {
    // Whatever is left is taken for a record, so a new field type without a JsonRecord field list
    // fails to compile here.
    return material_json_record(value);
  }
}

JsonValue material_json_single_key(std::string_view key, JsonValue value) {
  vesk_json::JsonObject object;
  object.emplace(std::string(key), std::move(value));
  return JsonValue(std::move(object));
}

}  // namespace

// Two forms are accepted: a bare name, or an object whose single key is the name. "Blend" and
// {"Blend": null} give the same mode; a mask has to be written like {"Mask": {"cutoff": 0.5}}.
std::expected<render_material::AlphaMode, JsonError> vesk_json::JsonCodec<render_material::AlphaMode>::read(const JsonNode& node) {
  if (node.kind() == JsonKind::string) {
    const std::string_view name = node.as_string();
    switch (material_json_variant_index(name, kMaterialJsonAlphaModeNames)) {
      case 0:
        return render_material::alpha_mode::Opaque{};
      case 1:
        // The name is known, but a bare string has no room for the cutoff, so this is a type error
        // and not an unknown variant.
        return std::unexpected(node.invalid_type("struct variant"));
      case 2:
        return render_material::alpha_mode::Blend{};
      default:
        return std::unexpected(material_json_unknown_variant(node, name, kMaterialJsonAlphaModeNames));
    }
  }
  if (node.kind() != JsonKind::object) return std::unexpected(node.invalid_type("string or map"));
  auto member = node.single_member();
  if (!member) return std::unexpected(member.error());
  const std::size_t index = material_json_variant_index(member->key, kMaterialJsonAlphaModeNames);
  if (index == kMaterialJsonAlphaModeNames.size()) {
    return std::unexpected(
        member->key_error(vesk_json::detail::unknown_variant_message(member->key, kMaterialJsonAlphaModeNames.data(),
                                                                     kMaterialJsonAlphaModeNames.size())));
  }
  if (index == 1) {
    if (member->value.kind() != JsonKind::object) return std::unexpected(member->value.invalid_type("struct variant"));
    auto content = vesk_json::read_as_record<MaterialJsonMaskContent>(member->value);
    if (!content) return std::unexpected(content.error());
    return render_material::alpha_mode::Mask{content->cutoff};
  }
  // Opaque and Blend carry no content, so anything but null is refused, an empty object included.
  if (!member->value.is_null()) return std::unexpected(member->value.invalid_type("unit"));
  if (index == 0) return render_material::alpha_mode::Opaque{};
  return render_material::alpha_mode::Blend{};
}

std::expected<render_material::ProceduralPreset, JsonError> vesk_json::JsonCodec<render_material::ProceduralPreset>::read(
    const JsonNode& node) {
  if (node.kind() == JsonKind::string) {
    const std::string_view name = node.as_string();
    // A bare string fails either way, since a preset needs its parameters; this test only decides
    // whether the name or the missing content is reported.
    if (material_json_variant_index(name, kMaterialJsonPresetNames) == kMaterialJsonPresetNames.size()) {
      return std::unexpected(material_json_unknown_variant(node, name, kMaterialJsonPresetNames));
    }
    return std::unexpected(node.invalid_type("newtype variant"));
  }
  if (node.kind() != JsonKind::object) return std::unexpected(node.invalid_type("string or map"));
  auto member = node.single_member();
  if (!member) return std::unexpected(member.error());
  switch (material_json_variant_index(member->key, kMaterialJsonPresetNames)) {
    case 0:
      return material_json_read_preset<render_material::procedural_preset::Water>(member->value);
    case 1:
      return material_json_read_preset<render_material::procedural_preset::Fire>(member->value);
    case 2:
      return material_json_read_preset<render_material::procedural_preset::Energy>(member->value);
    case 3:
      return material_json_read_preset<render_material::procedural_preset::Weathering>(member->value);
    default:
      return std::unexpected(member->key_error(
          vesk_json::detail::unknown_variant_message(member->key, kMaterialJsonPresetNames.data(), kMaterialJsonPresetNames.size())));
  }
}

namespace vesk_render::material {

std::expected<Material, vesk_json::JsonError> decode_material(const vesk_json::JsonValue& fields) {
  if (!fields.is_object()) {
    // No record reader is running at this point, so a blank state is made by hand just to build a
    // node that can phrase the error.
    const vesk_json::detail::ReadState state{{}, {}, false};
    return std::unexpected(JsonNode(fields, state).invalid_type("a map"));
  }
  return vesk_json::record_from_tree<Material>(fields);
}

vesk_json::JsonValue material_fields_to_json(const Material& material) {
  // Other absent optionals stay in the object as null; only the key handled below is removed.
  JsonValue object = material_json_record(material);
  // A material without a procedural surface leaves the key out rather than writing null.
  if (!material.procedural) object.erase("procedural");
  return object;
}

vesk_json::JsonValue to_json(const vesk_math::LinearRgba& colour) { return material_json_record(colour); }

vesk_json::JsonValue to_json(const AssetLease& lease) { return material_json_record(lease); }

vesk_json::JsonValue to_json(const MaterialTexture& texture) {
  JsonValue object = material_json_record(texture);
  // Nearest is said by leaving the key out.
  if (texture.sampling != TextureSampling::Linear) object.erase("sampling");
  return object;
}

vesk_json::JsonValue to_json(const AlphaMode& mode) {
  if (const auto* mask = std::get_if<alpha_mode::Mask>(&mode)) {
    return material_json_single_key("Mask", material_json_single_key("cutoff", material_json_number(mask->cutoff)));
  }
  // A mask has returned above, so this writes the bare "Opaque" or "Blend" that the reader takes
  // as a string.
  return JsonValue(kMaterialJsonAlphaModeNames[mode.index()]);
}

vesk_json::JsonValue to_json(const ProceduralPreset& preset) {
  return std::visit(
      [&](const auto& kind) {
        // The parameter record is nested under the preset's name, matching the single-key object
        // the reader requires.
        return material_json_single_key(kMaterialJsonPresetNames[preset.index()], material_json_record(kind.parameters));
      },
      preset);
}

}  // namespace vesk_render::material
