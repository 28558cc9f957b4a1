/*
 * Converts a mesh instance between its JSON form and the typed value. Reading runs a per-field
 * callback over a fixed record shape, inside the tracked tree reader that records where a failure
 * happened; writing always gives an object with both fields.
 */
#include <array>

#include "framework/scene/component_value_reading.h"
#include "framework/scene/scene_component_json.h"

namespace vesk_scene::registry {
namespace mesh_json {

using namespace component_reading;

// The position in this list is the index read_field is given, so "source" must stay at 0: swapping
// the two would hand the mesh number to read_text. kRequired runs parallel to it.
constexpr std::array<std::string_view, 2> kKeys = {"source", "mesh"};
constexpr std::array<bool, 2> kRequired = {true, true};
constexpr RecordShape kShape{"MeshInstance", kKeys, kRequired, true};

Read<gltf::MeshInstance> read(const JsonNode& node) {
  gltf::MeshInstance out;
  auto read_field = [&](std::size_t index, const JsonNode& value) -> ReadStep {
    if (index == 0) {
      auto source = read_text(value);
      if (!source) return std::unexpected(source.error());
      out.source = std::move(*source);
      return {};
    }
    auto mesh = read_u32(value);
    if (!mesh) return std::unexpected(mesh.error());
    out.mesh = *mesh;
    return {};
  };
  if (auto r = read_record_fields(node, kShape, read_field); !r) return std::unexpected(r.error());
  return out;
}

}  // namespace mesh_json

Decoded<gltf::MeshInstance> decode_mesh_instance(const vesk_json::JsonValue& input) {
  return vesk_json::read_tree_tracked<gltf::MeshInstance>(input, mesh_json::read);
}

Written write_mesh_instance(const gltf::MeshInstance& value) {
  vesk_json::JsonValue out = vesk_json::JsonValue::object();
  out.insert_or_assign("source", vesk_json::JsonValue(value.source));
  out.insert_or_assign("mesh", vesk_json::JsonValue(value.mesh));
  return out;
}

}  // namespace vesk_scene::registry
