#pragma once
// What an entity that asks for a glTF model carries: the request, what the current spawn was made
// from, what it spawned, and why the last attempt failed. None of them is written to documents.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "framework/assets/asset_handle.h"
#include "framework/assets/gltf/gltf_importer.h"
#include "framework/base/type_identity.h"
#include "framework/scene/gltf/document.h"
#include "framework/scene/scene_plan.h"
#include "framework/scene/spawn.h"

namespace vesk_scene::gltf_spawn {

// The request: spawn scene `scene` of the model (absent: the model's default scene) under this
// entity once it is loaded.
struct GltfScene {
  vesk_assets::AssetHandle asset;
  std::optional<std::uint64_t> scene;
};

// What the current spawn was made from. The model object is the version: a reload puts a new
// object in the slot, so a version that holds the old one no longer matches.
struct GltfSceneVersion {
  std::optional<std::uint64_t> scene;
  vesk_assets::AssetHandle asset;
  std::shared_ptr<const vesk_assets::gltf::model::GltfAsset> model;

  friend bool operator==(const GltfSceneVersion& a, const GltfSceneVersion& b) {
    return a.asset.index() == b.asset.index() && a.asset.generation() == b.asset.generation() &&
           a.scene == b.scene && a.model == b.model;
  }
};

struct GltfSceneInstance {
  plan::SpawnedScene spawned;
};

namespace spawn_error {
// The request's load failed (the asset error's text), or a planned mesh's model is not loaded.
struct Asset {
  std::string message;
  friend bool operator==(const Asset&, const Asset&) = default;
};
struct Document {
  gltf::DocumentError error;
  friend bool operator==(const Document&, const Document&) = default;
};
// Plan errors are large and rare; the component keeps them out of line.
struct Plan {
  std::shared_ptr<const plan::ScenePlanError> error;
  friend bool operator==(const Plan& a, const Plan& b) {
    return a.error == b.error || (a.error != nullptr && b.error != nullptr && *a.error == *b.error);
  }
};
struct MeshOutOfRange {
  std::string source;
  std::uint32_t mesh = 0;
  friend bool operator==(const MeshOutOfRange&, const MeshOutOfRange&) = default;
};
struct SkinOutOfRange {
  std::string source;
  std::uint32_t skin = 0;
  friend bool operator==(const SkinOutOfRange&, const SkinOutOfRange&) = default;
};
// Building a primitive's GPU data failed, or the skinned data was refused: the render error's text.
struct MeshData {
  std::string message;
  std::string source;
  std::uint32_t mesh = 0;
  friend bool operator==(const MeshData&, const MeshData&) = default;
};
}  // namespace spawn_error

using SpawnErrorVariant = std::variant<spawn_error::Asset, spawn_error::Document, spawn_error::Plan,
                                       spawn_error::MeshOutOfRange, spawn_error::SkinOutOfRange, spawn_error::MeshData>;

// Data only; the spawn has no display texts for it. It is the variant itself, so std::visit and
// std::get_if apply, with its alternatives also named as members (GltfSpawnError::Asset).
struct GltfSpawnError : SpawnErrorVariant {
  using Asset = spawn_error::Asset;
  using Document = spawn_error::Document;
  using Plan = spawn_error::Plan;
  using MeshOutOfRange = spawn_error::MeshOutOfRange;
  using SkinOutOfRange = spawn_error::SkinOutOfRange;
  using MeshData = spawn_error::MeshData;
  using SpawnErrorVariant::SpawnErrorVariant;
  const SpawnErrorVariant& as_variant() const { return *this; }
  friend bool operator==(const GltfSpawnError& a, const GltfSpawnError& b) { return a.as_variant() == b.as_variant(); }
};

// A debugging form, for test failures and logs only.
std::string diagnostic_text(const GltfSpawnError& error);
std::ostream& operator<<(std::ostream& out, const GltfSpawnError& error);

}  // namespace vesk_scene::gltf_spawn

template <>
struct vesk::TypeName<vesk_scene::gltf_spawn::GltfScene> : vesk::NamedAs<"vesk_scene::gltf_spawn::GltfScene"> {};
template <>
struct vesk::TypeName<vesk_scene::gltf_spawn::GltfSceneVersion>
    : vesk::NamedAs<"vesk_scene::gltf_spawn::GltfSceneVersion"> {};
template <>
struct vesk::TypeName<vesk_scene::gltf_spawn::GltfSceneInstance>
    : vesk::NamedAs<"vesk_scene::gltf_spawn::GltfSceneInstance"> {};
template <>
struct vesk::TypeName<vesk_scene::gltf_spawn::GltfSpawnError>
    : vesk::NamedAs<"vesk_scene::gltf_spawn::GltfSpawnError"> {};
