#pragma once
// The spring-bone records read from the document: the root's "VRMC_springBone" value and a
// collider's "VRMC_springBone_extended_collider" value. They are taken as written, with no
// range test or conversion: the spring import checks the indices, normalises the gravity
// direction and clamps the drag force.
//
// Array form: every field has its position, in declaration order. Optional fields are not
// completed at the end of an array, so a Collider array needs its "shape" position, a Shape array
// all three and a Spring array its "name" (each may hold null).
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/gltf/data_extension_map.h"
#include "framework/assets/gltf/data_rules.h"
#include "framework/json/json.h"

namespace vesk_assets::gltf::spring {

using Triple = std::array<float, 3>;

struct SphereShape {
  Triple offset{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  bool inside = false;
  bool operator==(const SphereShape&) const = default;
};

struct CapsuleShape {
  Triple offset{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  Triple tail{0.0f, 0.0f, 0.0f};
  bool inside = false;
  bool operator==(const CapsuleShape&) const = default;
};

// The published default normal is +Y.
struct PlaneShape {
  Triple offset{0.0f, 0.0f, 0.0f};
  Triple normal{0.0f, 1.0f, 0.0f};
  bool operator==(const PlaneShape&) const = default;
};

// Any combination may be given; the import takes the first of sphere, capsule, plane.
struct Shape {
  std::optional<SphereShape> sphere;
  std::optional<CapsuleShape> capsule;
  std::optional<PlaneShape> plane;
  bool operator==(const Shape&) const = default;
};

struct Collider {
  Index node = 0;
  std::optional<Shape> shape;
  ExtensionMap extensions;  // may hold an extended collider that replaces `shape`
  bool operator==(const Collider&) const = default;
};

struct ExtendedCollider {
  Shape shape;
  bool operator==(const ExtendedCollider&) const = default;
};

struct ColliderGroup {
  std::vector<Index> colliders;  // positions in the document's colliders
  bool operator==(const ColliderGroup&) const = default;
};

struct Joint {
  Index node = 0;
  float hit_radius = 0.0f;
  float stiffness = 1.0f;
  float gravity_power = 0.0f;
  Triple gravity_dir{0.0f, -1.0f, 0.0f};
  float drag_force = 0.5f;
  bool operator==(const Joint&) const = default;
};

struct Spring {
  std::optional<std::string> name;
  std::vector<Joint> joints;             // root first
  std::vector<Index> collider_groups;  // positions in the document's collider groups
  bool operator==(const Spring&) const = default;
};

struct Document {
  std::vector<Collider> colliders;
  std::vector<ColliderGroup> collider_groups;
  std::vector<Spring> springs;
  bool operator==(const Document&) const = default;
};

// Both read from the value the extension map keeps; the document's tree is not changed. A
// failure carries the reader's message (no position), which the import wraps.
std::expected<Document, vesk_json::JsonError> read_spring_document(const vesk_json::JsonValue& value);
std::expected<ExtendedCollider, vesk_json::JsonError> read_extended_collider(const vesk_json::JsonValue& value);

}  // namespace vesk_assets::gltf::spring

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::SphereShape> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::SphereShape;
  static constexpr std::string_view name = "SphereShape";
  static constexpr auto fields = std::tuple{
      defaulted("offset", &R::offset),
      defaulted("radius", &R::radius),
      defaulted("inside", &R::inside),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::CapsuleShape> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::CapsuleShape;
  static constexpr std::string_view name = "CapsuleShape";
  static constexpr auto fields = std::tuple{
      defaulted("offset", &R::offset),
      defaulted("radius", &R::radius),
      defaulted("tail", &R::tail),
      defaulted("inside", &R::inside),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::PlaneShape> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::PlaneShape;
  static constexpr std::string_view name = "PlaneShape";
  static constexpr auto fields = std::tuple{
      defaulted("offset", &R::offset),
      defaulted("normal", &R::normal),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::Shape> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::Shape;
  static constexpr std::string_view name = "Shape";
  static constexpr auto fields = std::tuple{
      optional("sphere", &R::sphere),
      optional("capsule", &R::capsule),
      optional("plane", &R::plane),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::Collider> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::Collider;
  static constexpr std::string_view name = "Collider";
  static constexpr auto fields = std::tuple{
      required("node", &R::node).as_usize(),
      optional("shape", &R::shape),
      defaulted("extensions", &R::extensions),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::ExtendedCollider> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::ExtendedCollider;
  static constexpr std::string_view name = "ExtendedCollider";
  static constexpr auto fields = std::tuple{
      required("shape", &R::shape),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::ColliderGroup> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::ColliderGroup;
  static constexpr std::string_view name = "ColliderGroup";
  static constexpr auto fields = std::tuple{
      defaulted("colliders", &R::colliders).as_usize(),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::Joint> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::Joint;
  static constexpr std::string_view name = "Joint";
  static constexpr auto fields = std::tuple{
      required("node", &R::node).as_usize(),
      defaulted("hitRadius", &R::hit_radius),
      defaulted("stiffness", &R::stiffness),
      defaulted("gravityPower", &R::gravity_power),
      defaulted("gravityDir", &R::gravity_dir),
      defaulted("dragForce", &R::drag_force),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::Spring> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::Spring;
  static constexpr std::string_view name = "Spring";
  static constexpr auto fields = std::tuple{
      optional("name", &R::name),
      defaulted("joints", &R::joints),
      defaulted("colliderGroups", &R::collider_groups).as_usize(),
  };
};

template <>
struct vesk_json::JsonRecord<vesk_assets::gltf::spring::Document> : vesk_assets::gltf::DocumentRecordRules {
  using R = vesk_assets::gltf::spring::Document;
  static constexpr std::string_view name = "Document";
  static constexpr auto fields = std::tuple{
      defaulted("colliders", &R::colliders),
      defaulted("colliderGroups", &R::collider_groups),
      defaulted("springs", &R::springs),
  };
};
