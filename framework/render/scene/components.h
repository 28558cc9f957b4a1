#pragma once
// The render components an entity carries to be drawn: meshes, materials, morphs, skins, cameras,
// lights and particle effects. Each is its own fragment type of the World, named by the text under
// its TypeName (the name registries and state hashes know it by), and each keeps its own identity
// even where two hold values of one shape (the three one-handle types).
//
// Every resource a component owns is released by its destructor: a column moves values between
// tables and never copies them, so each handle and each shared block is given up exactly once, with
// the row that holds it last.
#include <array>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "framework/assets/asset_handle.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/entity.h"
#include "framework/math/colour.h"
#include "framework/math/vector.h"
#include "framework/render/camera/post_settings.h"

namespace vesk_fx {
// Only shared here: the pointer carries its deleter, so the scene never needs the definition whole.
struct ParticleEffectDefinition;
}  // namespace vesk_fx

namespace vesk_render::scene {

// A handle to the mesh's GPU data asset.
struct Mesh3d {
  vesk_assets::AssetHandle mesh;
};

// A handle to the material asset the mesh is drawn with.
struct MeshMaterial3d {
  vesk_assets::AssetHandle material;
};

// A handle to the morph-target set the mesh's weights blend.
struct MeshMorphs {
  vesk_assets::AssetHandle targets;
};

// A mesh deformed by joints. The inverse bind matrices are shared by every primitive of one
// spawned entity, so they are one immutable block with a count beside it; the draw path uses the
// identity for a joint past the count.
struct SkinnedMesh3d {
  // One per joint, in the skin's joint order.
  std::vector<vesk_ecs::EntityId> joints;
  vesk_assets::AssetHandle mesh;
  std::shared_ptr<const vesk_math::Mat4[]> inverse_bind_matrices;
  std::uint32_t inverse_bind_count = 0;
};

struct Orthographic {
  // World units; the half width is this times the aspect ratio.
  float half_height = 1.0f;
  float near = 0.0f;
  float far = 1000.0f;
  friend bool operator==(const Orthographic&, const Orthographic&) = default;
};

struct Perspective {
  // Vertical field of view, radians.
  float fov_y = 0.785398163f;
  float near = 0.1f;
  float far = 1000.0f;
  friend bool operator==(const Perspective&, const Perspective&) = default;
};

// A camera that renders nothing.
struct ProjectionOff {
  friend bool operator==(const ProjectionOff&, const ProjectionOff&) = default;
};

// The alternative's index is the projection's tag: 0 orthographic, 1 perspective, 2 off.
using Projection = std::variant<Orthographic, Perspective, ProjectionOff>;

struct Camera3d {
  Projection projection = Perspective{};
  // Copied unchanged into the draw list.
  camera::PostSettings view;
  // Copied unchanged into the draw list.
  std::array<float, 4> extra{};
  // Among several cameras the greatest order is used.
  std::int32_t order = 0;
  // Copied unchanged into the draw list.
  std::uint8_t flag = 0;
  friend bool operator==(const Camera3d&, const Camera3d&) = default;
};

// Lights shine along their entity's local -Z axis.
struct DirectionalLight {
  vesk_math::LinearRgba color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 0.0f;
  bool shadows = false;
  friend bool operator==(const DirectionalLight&, const DirectionalLight&) = default;
};

struct PointLight {
  vesk_math::LinearRgba color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 0.0f;
  // World units.
  float range = 0.0f;
  bool shadows = false;
  friend bool operator==(const PointLight&, const PointLight&) = default;
};

struct SpotLight {
  vesk_math::LinearRgba color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 0.0f;
  float range = 0.0f;
  // Radians from the axis.
  float inner_angle = 0.0f;
  float outer_angle = 0.0f;
  bool shadows = false;
  friend bool operator==(const SpotLight&, const SpotLight&) = default;
};

// An effect played at the entity; the definition is shared by every entity playing it.
struct ParticleEffect3d {
  std::shared_ptr<const vesk_fx::ParticleEffectDefinition> effect;
  vesk_assets::AssetHandle texture;
  // The effect's age, seconds.
  float time = 0.0f;
};

}  // namespace vesk_render::scene

template <>
struct vesk::TypeName<vesk_render::scene::Mesh3d> : vesk::NamedAs<"vesk_render::scene::Mesh3d"> {};
template <>
struct vesk::TypeName<vesk_render::scene::MeshMaterial3d> : vesk::NamedAs<"vesk_render::scene::MeshMaterial3d"> {};
template <>
struct vesk::TypeName<vesk_render::scene::MeshMorphs> : vesk::NamedAs<"vesk_render::scene::MeshMorphs"> {};
template <>
struct vesk::TypeName<vesk_render::scene::SkinnedMesh3d> : vesk::NamedAs<"vesk_render::scene::SkinnedMesh3d"> {};
template <>
struct vesk::TypeName<vesk_render::scene::Camera3d> : vesk::NamedAs<"vesk_render::scene::Camera3d"> {};
template <>
struct vesk::TypeName<vesk_render::scene::DirectionalLight> : vesk::NamedAs<"vesk_render::scene::DirectionalLight"> {};
template <>
struct vesk::TypeName<vesk_render::scene::PointLight> : vesk::NamedAs<"vesk_render::scene::PointLight"> {};
template <>
struct vesk::TypeName<vesk_render::scene::SpotLight> : vesk::NamedAs<"vesk_render::scene::SpotLight"> {};
template <>
struct vesk::TypeName<vesk_render::scene::ParticleEffect3d> : vesk::NamedAs<"vesk_render::scene::ParticleEffect3d"> {};
