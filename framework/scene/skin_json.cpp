/*
 * Reads and writes a skin instance as a JSON record and rewrites its joint references. In JSON a
 * joint is a bare number; decoding stores it as the index of an entity id with generation 0, a
 * placeholder that remap_skin_joints must turn into a real entity before the joints are used.
 */
#include <array>

#include "framework/scene/component_value_reading.h"
#include "framework/scene/scene_component_json.h"

namespace vesk_scene::registry {
namespace skin_json {

using namespace component_reading;

// The position is what counts: read_field switches on the index of a key in this array, and
// kRequired runs parallel to it. Reordering the keys means reordering the cases.
constexpr std::array<std::string_view, 3> kKeys = {"source", "skin", "joints"};
constexpr std::array<bool, 3> kRequired = {true, true, true};
constexpr RecordShape kShape{"SkinInstance", kKeys, kRequired, true};

// Stops at the first element that is not a u32 and returns its error. [7, 9] becomes the ids {7,
// 0} and {9, 0}; an empty array gives no joints.
ReadStep read_joints(const JsonNode& node, std::vector<vesk_ecs::EntityId>& out) {
  if (node.kind() != vesk_json::JsonKind::array) return std::unexpected(node.invalid_type("a sequence"));
  out.reserve(node.size());
  for (std::size_t i = 0; i < node.size(); ++i) {
    auto id = read_u32(node.element(i));
    if (!id) return std::unexpected(id.error());
    out.push_back(vesk_ecs::EntityId{*id, 0});
  }
  return {};
}

Read<gltf::SkinInstance> read(const JsonNode& node) {
  gltf::SkinInstance out;
  auto read_field = [&](std::size_t index, const JsonNode& value) -> ReadStep {
    switch (index) {
      case 0: {
        auto source = read_text(value);
        if (!source) return std::unexpected(source.error());
        out.source = std::move(*source);
        return {};
      }
      case 1: {
        auto skin = read_u32(value);
        if (!skin) return std::unexpected(skin.error());
        out.skin = *skin;
        return {};
      }
      // Stands for index 2, the joints. A fourth key would land here too unless it gets its own
      // case.
      default:
        return read_joints(value, out.joints);
    }
  };
  if (auto r = read_record_fields(node, kShape, read_field); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace skin_json

Decoded<gltf::SkinInstance> decode_skin_instance(const vesk_json::JsonValue& input) {
  return vesk_json::read_tree_tracked<gltf::SkinInstance>(input, skin_json::read);
}

// Writes the index and drops the generation: joint {5, 3} is written as 5 and reads back as {5,
// 0}.
Written write_skin_instance(const gltf::SkinInstance& value) {
  vesk_json::JsonArray joints;
  joints.reserve(value.joints.size());
  for (const vesk_ecs::EntityId joint : value.joints) joints.emplace_back(joint.index);
  vesk_json::JsonValue out = vesk_json::JsonValue::object();
  out.insert_or_assign("source", vesk_json::JsonValue(value.source));
  out.insert_or_assign("skin", vesk_json::JsonValue(value.skin));
  out.insert_or_assign("joints", vesk_json::JsonValue(std::move(joints)));
  return out;
}

// Replaces ids in place and keeps their order. A second call would map ids that are already
// mapped.
void remap_skin_joints(gltf::SkinInstance& value, EntityMapper& mapper) {
  for (vesk_ecs::EntityId& joint : value.joints) joint = mapper(joint);
}

}  // namespace vesk_scene::registry
