/*
 * Converts a punctual light to and from JSON. Decoding hands the tree to a reader that matches
 * record keys against a table and passes each value to a callback by key index; the light's kind
 * goes through a nested tagged-union reader. Writing builds the same keys in the same layout. The
 * key tables and the switches that use their indices must therefore change together.
 */
#include <array>

#include "framework/render/material/material_json.h"
#include "framework/scene/component_value_reading.h"
#include "framework/scene/component_value_writing.h"
#include "framework/scene/scene_component_json.h"

namespace vesk_scene::registry {
namespace light_json {

using namespace component_reading;
namespace model = vesk_assets::gltf::model;

// Positions are the case numbers in read's callback: "intensity" is index 3. The table of required
// flags below runs parallel, leaving name and range optional.
constexpr std::array<std::string_view, 5> kLightKeys = {"name", "kind", "color", "intensity", "range"};
constexpr std::array<bool, 5> kLightRequired = {false, true, true, true, false};
constexpr RecordShape kLightShape{"GltfLight", kLightKeys, kLightRequired};

// The position of a name is the variant number that read_kind switches on, so "Spot" is 2 and
// lands in the default branch.
constexpr std::array<std::string_view, 3> kKindNames = {"Directional", "Point", "Spot"};
constexpr std::array<std::string_view, 2> kSpotKeys = {"inner_cone_angle", "outer_cone_angle"};
constexpr std::array<bool, 2> kSpotRequired = {true, true};
constexpr RecordShape kSpotShape{"Spot", kSpotKeys, kSpotRequired, false, false};

Read<model::LightKind> read_kind(const JsonNode& node) {
  auto choice = read_tagged_union(node, kKindNames);
  if (!choice) return std::unexpected(choice.error());
  switch (choice->variant) {
    // The two kinds without data still have their content checked before a value is returned.
    case 0:
      if (auto r = expect_unit_content(*choice); !r) return std::unexpected(r.error());
      return model::DirectionalLight{};
    case 1:
      if (auto r = expect_unit_content(*choice); !r) return std::unexpected(r.error());
      return model::PointLight{};
    default: {
      auto content = struct_variant_content(node, *choice);
      if (!content) return std::unexpected(content.error());
      model::SpotLight spot;
      // Index 0 is the inner angle and 1 the outer, following kSpotKeys. The angles are stored as
      // read, without being compared with each other.
      auto read_angle = [&](std::size_t index, const JsonNode& value) -> ReadStep {
        auto angle = read_f32(value);
        if (!angle) return std::unexpected(angle.error());
        (index == 0 ? spot.inner_cone_angle : spot.outer_cone_angle) = *angle;
        return {};
      };
      if (auto r = read_record_fields(*content, kSpotShape, read_angle); !r) return std::unexpected(r.error());
      return spot;
    }
  }
}

// The callback fills one local light field by field. A field's error is passed on, so the caller
// gets either a complete light or an error, not a half-filled one.
Read<gltf::PunctualLight> read(const JsonNode& node) {
  model::GltfLight out;
  auto read_field = [&](std::size_t index, const JsonNode& value) -> ReadStep {
    switch (index) {
      case 0: {
        auto name = read_optional_text(value);
        if (!name) return std::unexpected(name.error());
        out.name = std::move(*name);
        return {};
      }
      case 1: {
        auto kind = read_kind(value);
        if (!kind) return std::unexpected(kind.error());
        out.kind = *kind;
        return {};
      }
      case 2: {
        auto color = value.read<vesk_math::LinearRgba>();
        if (!color) return std::unexpected(color.error());
        out.color = *color;
        return {};
      }
      case 3: {
        auto intensity = read_f32(value);
        if (!intensity) return std::unexpected(intensity.error());
        out.intensity = *intensity;
        return {};
      }
      // Index 4, the range. An absent value stays an empty optional and is not turned into a
      // number here.
      default: {
        auto range = read_optional_f32(value);
        if (!range) return std::unexpected(range.error());
        out.range = *range;
        return {};
      }
    }
  };
  if (auto r = read_record_fields(node, kLightShape, read_field); !r) return std::unexpected(r.error());
  return gltf::PunctualLight{std::move(out)};
}

// Kinds without data become a bare string such as "Point". A spot becomes an object with the
// single key "Spot", whose value holds both angles.
vesk_json::JsonValue kind_json(const model::LightKind& kind) {
  if (std::holds_alternative<model::DirectionalLight>(kind)) return vesk_json::JsonValue("Directional");
  if (std::holds_alternative<model::PointLight>(kind)) return vesk_json::JsonValue("Point");
  // Reached once the other two kinds are ruled out; std::get throws for any other alternative, so
  // a new kind needs its own branch above.
  const auto& spot = std::get<model::SpotLight>(kind);
  vesk_json::JsonValue angles = vesk_json::JsonValue::object();
  angles.insert_or_assign("inner_cone_angle", component_writing::f32_json(spot.inner_cone_angle));
  angles.insert_or_assign("outer_cone_angle", component_writing::f32_json(spot.outer_cone_angle));
  vesk_json::JsonValue out = vesk_json::JsonValue::object();
  out.insert_or_assign("Spot", std::move(angles));
  return out;
}

}  // namespace light_json

Decoded<gltf::PunctualLight> decode_punctual_light(const vesk_json::JsonValue& input) {
  return vesk_json::read_tree_tracked<gltf::PunctualLight>(input, light_json::read);
}

// All five keys are written, even when name or range is empty, although decoding does not require
// those two.
Written write_punctual_light(const gltf::PunctualLight& value) {
  using component_writing::f32_json;
  const vesk_assets::gltf::model::GltfLight& light = value.light;
  vesk_json::JsonValue color = vesk_json::JsonValue::object();
  color.insert_or_assign("r", f32_json(light.color.r));
  color.insert_or_assign("g", f32_json(light.color.g));
  color.insert_or_assign("b", f32_json(light.color.b));
  color.insert_or_assign("a", f32_json(light.color.a));
  vesk_json::JsonValue out = vesk_json::JsonValue::object();
  out.insert_or_assign("name", light.name ? vesk_json::JsonValue(*light.name) : vesk_json::JsonValue());
  out.insert_or_assign("kind", light_json::kind_json(light.kind));
  out.insert_or_assign("color", std::move(color));
  out.insert_or_assign("intensity", f32_json(light.intensity));
  out.insert_or_assign("range", component_writing::optional_f32_json(light.range));
  return out;
}

}  // namespace vesk_scene::registry
