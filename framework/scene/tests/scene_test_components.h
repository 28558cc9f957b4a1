/*
 * Each test component is a plain struct with a JSON description beside it, and test_registry binds
 * the two under a key together with a check and, for Joints, a remap function. Joints take a
 * longer path than the others: the codec reads bare numbers through JointIds and stores them as
 * EntityId indices, and remap_joints later replaces each one with what the mapper returns. Until
 * then those values are only numbers in EntityId form and must not be used to look up entities.
 */
#pragma once
// Small component types the scene tests register under the keys of real scenes: a plain one, one
// whose check refuses, one holding entity references with a remap hook, and a variant form.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "framework/ecs/entity.h"
#include "framework/json/json.h"
#include "framework/scene/component_registry.h"

namespace scene_test {

using vesk_ecs::EntityId;

// "transform": the check refuses a scale that is not positive.
struct Offset {
  std::array<float, 3> translation{};
  float scale = 1.0f;
  friend bool operator==(const Offset&, const Offset&) = default;
};

// "mesh": plain.
struct MeshRef {
  std::string asset;
  friend bool operator==(const MeshRef&, const MeshRef&) = default;
};

// "camera": plain.
struct Lens {
  float fov = 1.0f;
  friend bool operator==(const Lens&, const Lens&) = default;
};

// "skin": entity references, written as node ids.
struct Joints {
  std::vector<EntityId> joints;
  friend bool operator==(const Joints&, const Joints&) = default;
};

// Mirrors the JSON form of Joints with bare numbers, so that the record reader handles the object
// and its required key before the codec builds EntityId values.
struct JointIds {
  std::vector<std::uint32_t> joints;
};

inline std::expected<void, std::string> check_offset(const Offset& offset) {
  // The negated comparison also refuses NaN, which a test for `scale <= 0.0f` would let through.
  // So 0, -1 and NaN fail, while 0.5 passes.
  if (!(offset.scale > 0.0f)) return std::unexpected(std::string("scale must be positive"));
  return {};
}

inline void remap_joints(Joints& value, vesk_scene::registry::EntityMapper& mapper) {
  // Assigning through the reference changes the list in place, so order and duplicates are kept
  // and an empty list never calls the mapper.
  for (EntityId& joint : value.joints) joint = mapper(joint);
}

}  // namespace scene_test

// These specializations, like the JSON ones below, must be declared before test_registry, the
// first code here that could instantiate the primary templates for these types.
template <>
struct vesk::TypeName<scene_test::Offset> : vesk::NamedAs<"scene_test::Offset"> {};
template <>
struct vesk::TypeName<scene_test::MeshRef> : vesk::NamedAs<"scene_test::MeshRef"> {};
template <>
struct vesk::TypeName<scene_test::Lens> : vesk::NamedAs<"scene_test::Lens"> {};
template <>
struct vesk::TypeName<scene_test::Joints> : vesk::NamedAs<"scene_test::Joints"> {};

template <>
struct vesk_json::JsonRecord<scene_test::Offset> {
  static constexpr std::string_view name = "Offset";
  // Neither field is required, which is why the spawn tests can give this component as `{}`.
  static constexpr auto fields = std::tuple{vesk_json::defaulted("translation", &scene_test::Offset::translation),
                                            vesk_json::defaulted("scale", &scene_test::Offset::scale)};
};
template <>
struct vesk_json::JsonRecord<scene_test::MeshRef> {
  static constexpr std::string_view name = "MeshRef";
  static constexpr auto fields = std::tuple{vesk_json::required("asset", &scene_test::MeshRef::asset)};
};
template <>
struct vesk_json::JsonRecord<scene_test::Lens> {
  static constexpr std::string_view name = "Lens";
  static constexpr auto fields = std::tuple{vesk_json::defaulted("fov", &scene_test::Lens::fov)};
};
template <>
struct vesk_json::JsonRecord<scene_test::JointIds> {
  static constexpr std::string_view name = "Joints";
  static constexpr auto fields = std::tuple{vesk_json::required("joints", &scene_test::JointIds::joints)};
};
// Reading goes through the JointIds record but writing is done by hand, so the key "joints" stands
// in both places and must change in both.
template <>
struct vesk_json::JsonCodec<scene_test::Joints> {
  static std::expected<scene_test::Joints, vesk_json::JsonError> read(const vesk_json::JsonNode& node) {
    auto ids = vesk_json::read_as_record<scene_test::JointIds>(node);
    if (!ids) return std::unexpected(ids.error());
    scene_test::Joints out;
    // An id of 12 is stored as {12, 0}. The remap replaces the whole value, not just the index.
    for (const std::uint32_t id : ids->joints) out.joints.push_back({id, 0});
    return out;
  }
  static void write(vesk_json::JsonWriter& out, const scene_test::Joints& value) {
    out.begin_object();
    out.key("joints");
    out.begin_array();
    // Only the index is written, so the second EntityId member is lost: {2, 0} and {0, 0} become
    // [2,0].
    for (const scene_test::EntityId joint : value.joints) out.u64(joint.index);
    out.end_array();
    out.end_object();
  }
};

namespace scene_test {

// The four registrations, keys "camera", "mesh", "skin", "transform".
inline vesk_scene::registry::ComponentRegistry test_registry() {
  using namespace vesk_scene::registry;
  ComponentRegistry registry;
  registry.emplace("camera", make_registration<Lens>({decode_json_record<Lens>, write_json_record<Lens>,
                                                      accept_any_component<Lens>}));
  registry.emplace("mesh", make_registration<MeshRef>({decode_json_record<MeshRef>, write_json_record<MeshRef>,
                                                       accept_any_component<MeshRef>}));
  // The fourth function is given only here, because this is the only one of the four types that
  // holds entity references.
  registry.emplace("skin", make_registration<Joints>({decode_json_record<Joints>, write_json_record<Joints>,
                                                      accept_any_component<Joints>, remap_joints}));
  registry.emplace("transform",
                   make_registration<Offset>({decode_json_record<Offset>, write_json_record<Offset>, check_offset}));
  return registry;
}

}  // namespace scene_test
