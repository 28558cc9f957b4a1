/*
 * Converts a Transform3d to and from a JSON object with three number arrays. Decoding hands
 * transform_json::read to the tracked tree reader; read lets read_record_fields match the keys and
 * passes each value, with its key's index, to a lambda that fills the result. Writing builds the
 * object directly under the same keys.
 */
#include <array>

#include "framework/scene/component_value_reading.h"
#include "framework/scene/component_value_writing.h"
#include "framework/scene/scene_component_json.h"

namespace vesk_scene::registry {
namespace transform_json {

using namespace component_reading;

// The position of a key is the index that read switches on, so reordering this list without the
// cases would put values into the wrong member. kRequired runs parallel to it.
constexpr std::array<std::string_view, 3> kKeys = {"translation", "rotation", "scale"};
constexpr std::array<bool, 3> kRequired = {true, true, true};
constexpr RecordShape kShape{"Transform3d", kKeys, kRequired};

Read<vesk_math::Transform3d> read(const JsonNode& node) {
  vesk_math::Transform3d out;
  auto read_field = [&](std::size_t index, const JsonNode& value) -> ReadStep {
    std::array<float, 4> numbers{};
    switch (index) {
      case 0:
        // Offers only three of the four buffer elements, so the sequence is read as three numbers;
        // rotation uses all four.
        if (auto r = read_f32_sequence(value, std::span(numbers).first(3)); !r) return r;
        out.translation = {numbers[0], numbers[1], numbers[2]};
        return {};
      case 1:
        if (auto r = read_f32_sequence(value, numbers); !r) return r;
        out.rotation = {numbers[0], numbers[1], numbers[2], numbers[3]};
        return {};
      // Takes index 2, but would also take any key added later without a case of its own.
      default:
        if (auto r = read_f32_sequence(value, std::span(numbers).first(3)); !r) return r;
        out.scale = {numbers[0], numbers[1], numbers[2]};
        return {};
    }
  };
  if (auto r = read_record_fields(node, kShape, read_field); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace transform_json

Decoded<vesk_math::Transform3d> decode_transform(const vesk_json::JsonValue& input) {
  return vesk_json::read_tree_tracked<vesk_math::Transform3d>(input, transform_json::read);
}

Written write_transform(const vesk_math::Transform3d& value) {
  using component_writing::f32_array_json;
  const vesk_math::Vec3& t = value.translation;
  const vesk_math::Quat& r = value.rotation;
  const vesk_math::Vec3& s = value.scale;
  vesk_json::JsonValue out = vesk_json::JsonValue::object();
  out.insert_or_assign("translation", f32_array_json(std::array{t.x, t.y, t.z}));
  // w goes last. The reader fills the quaternion by position, so both orders must stay the same.
  out.insert_or_assign("rotation", f32_array_json(std::array{r.x, r.y, r.z, r.w}));
  out.insert_or_assign("scale", f32_array_json(std::array{s.x, s.y, s.z}));
  return out;
}

}  // namespace vesk_scene::registry
