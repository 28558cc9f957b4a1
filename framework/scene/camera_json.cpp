/*
 * Converts a camera projection between its C++ form and a JSON value tagged "Perspective" or
 * "Orthographic". Decoding picks the variant by its tag, takes the content under it and lets the
 * record reader pass each field to a callback by its index; the first error ends the read and is
 * handed up unchanged. Writing builds the same layout by hand. The key tables, the required flags
 * and the callbacks share one field order, so a change to one must be made in all, and the key
 * names must also match the writer.
 */
#include <array>

#include "framework/scene/component_value_reading.h"
#include "framework/scene/component_value_writing.h"
#include "framework/scene/scene_component_json.h"

namespace vesk_scene::registry {
namespace camera_json {

using namespace component_reading;

// The position is the variant number that read tests: 0 is Perspective, 1 is Orthographic.
constexpr std::array<std::string_view, 2> kVariantNames = {"Perspective", "Orthographic"};
constexpr std::array<std::string_view, 4> kPerspectiveKeys = {"yfov", "aspect_ratio", "znear", "zfar"};
// Goes with the keys above by position: yfov and znear must be present, while aspect_ratio and
// zfar may be left out.
constexpr std::array<bool, 4> kPerspectiveRequired = {true, false, true, false};
constexpr RecordShape kPerspectiveShape{"Perspective", kPerspectiveKeys, kPerspectiveRequired, false, false};
constexpr std::array<std::string_view, 4> kOrthographicKeys = {"xmag", "ymag", "znear", "zfar"};
constexpr std::array<bool, 4> kOrthographicRequired = {true, true, true, true};
constexpr RecordShape kOrthographicShape{"Orthographic", kOrthographicKeys, kOrthographicRequired, false, false};

Read<gltf::PerspectiveProjection> read_perspective(const JsonNode& content) {
  gltf::PerspectiveProjection out;
  auto read_field = [&](std::size_t index, const JsonNode& value) -> ReadStep {
    // Indices 1 and 3 are aspect_ratio and zfar, the two optional fields, and need the reader that
    // can return an empty value.
    if (index == 1 || index == 3) {
      auto number = read_optional_f32(value);
      if (!number) return std::unexpected(number.error());
      (index == 1 ? out.aspect_ratio : out.zfar) = *number;
      return {};
    }
    auto number = read_f32(value);
    if (!number) return std::unexpected(number.error());
    (index == 0 ? out.yfov : out.znear) = *number;
    return {};
  };
  // The callback fills out as the fields are read, so a failure can leave it half filled; it is
  // returned only when the whole record was read.
  if (auto r = read_record_fields(content, kPerspectiveShape, read_field); !r) return std::unexpected(r.error());
  return out;
}

Read<gltf::OrthographicProjection> read_orthographic(const JsonNode& content) {
  gltf::OrthographicProjection out;
  // Same order as kOrthographicKeys, so index 2 stores into znear. Swapping two entries would
  // exchange two fields without any error, as all four are floats.
  std::array<float*, 4> fields = {&out.xmag, &out.ymag, &out.znear, &out.zfar};
  auto read_field = [&](std::size_t index, const JsonNode& value) -> ReadStep {
    auto number = read_f32(value);
    if (!number) return std::unexpected(number.error());
    *fields[index] = *number;
    return {};
  };
  if (auto r = read_record_fields(content, kOrthographicShape, read_field); !r) return std::unexpected(r.error());
  return out;
}

Read<gltf::CameraProjection> read(const JsonNode& node) {
  auto choice = read_tagged_union(node, kVariantNames);
  if (!choice) return std::unexpected(choice.error());
  auto content = struct_variant_content(node, *choice);
  if (!content) return std::unexpected(content.error());
  // Anything other than 0 is read as Orthographic below, so a third variant name would need its
  // own branch here.
  if (choice->variant == 0) {
    auto perspective = read_perspective(*content);
    if (!perspective) return std::unexpected(perspective.error());
    return gltf::CameraProjection{*perspective};
  }
  auto orthographic = read_orthographic(*content);
  if (!orthographic) return std::unexpected(orthographic.error());
  return gltf::CameraProjection{*orthographic};
}

}  // namespace camera_json

Decoded<gltf::CameraProjection> decode_camera_projection(const vesk_json::JsonValue& input) {
  return vesk_json::read_tree_tracked<gltf::CameraProjection>(input, camera_json::read);
}

Written write_camera_projection(const gltf::CameraProjection& value) {
  using component_writing::f32_json;
  using component_writing::optional_f32_json;
  vesk_json::JsonValue fields = vesk_json::JsonValue::object();
  vesk_json::JsonValue out = vesk_json::JsonValue::object();
  if (const auto* perspective = std::get_if<gltf::PerspectiveProjection>(&value.projection)) {
    fields.insert_or_assign("yfov", f32_json(perspective->yfov));
    // The key is written even when the optional is empty. read_component_json refuses input keys
    // that the written form lacks, so leaving it out would reject a document that names the key
    // without a value.
    fields.insert_or_assign("aspect_ratio", optional_f32_json(perspective->aspect_ratio));
    fields.insert_or_assign("znear", f32_json(perspective->znear));
    fields.insert_or_assign("zfar", optional_f32_json(perspective->zfar));
    out.insert_or_assign("Perspective", std::move(fields));
  } else {
    // std::get throws if the variant holds something else, so this branch relies on there being
    // just two projections.
    const auto& orthographic = std::get<gltf::OrthographicProjection>(value.projection);
    fields.insert_or_assign("xmag", f32_json(orthographic.xmag));
    fields.insert_or_assign("ymag", f32_json(orthographic.ymag));
    fields.insert_or_assign("znear", f32_json(orthographic.znear));
    fields.insert_or_assign("zfar", f32_json(orthographic.zfar));
    out.insert_or_assign("Orthographic", std::move(fields));
  }
  return out;
}

}  // namespace vesk_scene::registry
