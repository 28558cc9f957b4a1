#pragma once
// The components a spawned glTF scene's entities carry as read from their scene document: which
// mesh, skin, light and camera of the source model a node uses. They are stored as read; the glTF
// spawn builds the render components from them, and a document written from the world copies them
// back unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/entity.h"

namespace vesk_scene::gltf {

// A node's mesh: the `mesh`-th mesh of the asset named `source`.
struct MeshInstance {
  std::string source;
  std::uint32_t mesh = 0;
  friend bool operator==(const MeshInstance&, const MeshInstance&) = default;
};

// A node's skin. In a document each joint is a node id (generation 0); planning turns it into a
// plan index and spawning into the joint's entity.
struct SkinInstance {
  std::string source;
  std::uint32_t skin = 0;
  std::vector<vesk_ecs::EntityId> joints;
  friend bool operator==(const SkinInstance&, const SkinInstance&) = default;
};

// A node's light, exactly as the model gives it: no unit is converted, no default filled in.
struct PunctualLight {
  vesk_assets::gltf::model::GltfLight light;
  friend bool operator==(const PunctualLight&, const PunctualLight&) = default;
};

// The model's own projection records: a document holds a camera exactly as the import gave it.
using PerspectiveProjection = vesk_assets::gltf::model::PerspectiveProjection;
using OrthographicProjection = vesk_assets::gltf::model::OrthographicProjection;

// A node's camera, exactly as the model gives it.
struct CameraProjection {
  vesk_assets::gltf::model::GltfProjection projection;
  friend bool operator==(const CameraProjection&, const CameraProjection&) = default;
};

}  // namespace vesk_scene::gltf

template <>
struct vesk::TypeName<vesk_scene::gltf::MeshInstance> : vesk::NamedAs<"vesk_scene::gltf::MeshInstance"> {};
template <>
struct vesk::TypeName<vesk_scene::gltf::SkinInstance> : vesk::NamedAs<"vesk_scene::gltf::SkinInstance"> {};
template <>
struct vesk::TypeName<vesk_scene::gltf::PunctualLight> : vesk::NamedAs<"vesk_scene::gltf::PunctualLight"> {};
template <>
struct vesk::TypeName<vesk_scene::gltf::CameraProjection>
    : vesk::NamedAs<"vesk_scene::gltf::CameraProjection"> {};
