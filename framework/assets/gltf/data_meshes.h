#pragma once
// Document records of meshes and their primitives. Accessor, material and attribute names are
// not resolved here; a primitive's own extensions are not read.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/gltf/data_rules.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf {

// Attribute name to accessor index, visited in ascending byte order of the names; a name given
// twice in one object keeps the later index. Any name is accepted.
using AttributeMap = std::map<std::string, Index, std::less<>>;

// Reads an attribute object ("invalid type: ..., expected a map" for anything else).
std::expected<AttributeMap, vesk_json::JsonError> read_attribute_map(const vesk_json::JsonNode& node);

struct Primitive {
  AttributeMap attributes;
  std::optional<Index> indices;
  std::optional<Index> material;
  std::uint32_t mode = 4;  // the topology code, not compared with the known ones here
  std::vector<AttributeMap> targets;
  vesk_json::JsonValue extras;  // null when absent
  bool operator==(const Primitive&) const = default;
};

struct Mesh {
  std::optional<std::string> name;
  std::vector<Primitive> primitives;
  std::vector<float> weights;   // default morph weights; absent is empty, null an error
  vesk_json::JsonValue extras;  // kept for the morph target names under "targetNames"
  bool operator==(const Mesh&) const = default;
};

}  // namespace vesk_assets::gltf

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Primitive> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Primitive;
  static constexpr std::string_view name = "Primitive";
  static constexpr auto fields = std::tuple{
      required("attributes", &R::attributes).as_usize(),
      optional("indices", &R::indices).as_usize(),
      optional("material", &R::material).as_usize(),
      defaulted("mode", &R::mode),
      defaulted("targets", &R::targets).as_usize(),
      defaulted("extras", &R::extras),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::Mesh> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::Mesh;
  static constexpr std::string_view name = "Mesh";
  static constexpr auto fields = std::tuple{
      optional("name", &R::name),
      required("primitives", &R::primitives),
      defaulted("weights", &R::weights),
      defaulted("extras", &R::extras),
  };
};
