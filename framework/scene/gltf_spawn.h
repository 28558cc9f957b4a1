#pragma once
// Turns requested glTF models into live entities. An entity with a GltfScene gets the model's
// scene spawned under it once the model is loaded; the spawned entities then get their render
// components (cameras, lights, meshes, skinned meshes, materials, morph targets) in the same run.
// Textures, materials and meshes are made once per model object and shared by handle between
// every entity that uses them; a reload (a new model object in the slot) spawns again.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "framework/assets/asset_server.h"
#include "framework/base/hash.h"
#include "framework/ecs/query.h"
#include "framework/ecs/world.h"
#include "framework/scene/gltf_spawn_components.h"
#include "framework/scene/scene_plan.h"

namespace vesk_scene::gltf_spawn {

// SipHash-1-3 under keys drawn at random when the system's state is built, so that no source text
// or index pattern chosen from outside can crowd one bucket.
struct SpawnKeyHasher {
  std::uint64_t key0 = 0;
  std::uint64_t key1 = 0;
  static SpawnKeyHasher random();
  std::size_t operator()(std::string_view text) const;
  std::size_t operator()(const std::pair<std::uint32_t, std::uint64_t>& key) const;
};

// Text keys looked up by view, so a lookup never copies the source text.
struct SpawnTextHasher : SpawnKeyHasher {
  using is_transparent = void;
  using SpawnKeyHasher::operator();
};

// (mesh index, primitive index).
using PrimitiveKey = std::pair<std::uint32_t, std::uint64_t>;
using PrimitiveHandles = std::unordered_map<PrimitiveKey, vesk_assets::AssetHandle, SpawnKeyHasher>;

// The render data of one model object, shared by every entity that uses the model.
struct GltfSourceCache {
  std::shared_ptr<const vesk_assets::gltf::model::GltfAsset> model;
  std::vector<vesk_assets::AssetHandle> textures;   // the model's texture order
  std::vector<vesk_assets::AssetHandle> materials;  // the model's material order
  vesk_assets::AssetHandle default_material;
  PrimitiveHandles meshes;
  PrimitiveHandles skinned_meshes;
  PrimitiveHandles morph_targets;
};

// Adds every texture of the model, then every material (converted, naming those textures) and the
// default material; the mesh maps start empty and fill as primitives are first used.
GltfSourceCache build_source_cache(const vesk_assets::AssetServer& server,
                                   std::shared_ptr<const vesk_assets::gltf::model::GltfAsset> model,
                                   const SpawnKeyHasher& hasher);

template <class V>
using SourceMap = std::unordered_map<std::string, V, SpawnTextHasher, std::equal_to<>>;

struct GltfSpawnState {
  vesk_ecs::Query<vesk_ecs::Read<GltfScene>> requests;
  vesk_ecs::Query<vesk_ecs::Added<plan::SceneEntity>> planned;
  SpawnKeyHasher hasher;
  SourceMap<std::shared_ptr<const vesk_assets::gltf::model::GltfAsset>> sources;
  SourceMap<GltfSourceCache> caches;
};

// The system object: its state is built on the first run and kept, with every model, texture,
// material and mesh it holds, until the object goes.
class GltfSpawnSystem {
 public:
  void run(vesk_ecs::World& world);
  bool built() const { return state_.has_value(); }
  const GltfSpawnState* state() const { return state_ ? &*state_ : nullptr; }

 private:
  std::optional<GltfSpawnState> state_;
};

// One run of `system` over the world; without an AssetServer resource it does nothing.
inline void gltf_spawn_system(vesk_ecs::World& world, GltfSpawnSystem& system) { system.run(world); }

// The model's scene (absent: its default) as a document carrying `source`, planned against the
// scene component registry with no prefabs and spawned.
std::expected<plan::SpawnedScene, GltfSpawnError> spawn_gltf_document(
    vesk_ecs::World& world, const vesk_assets::gltf::model::GltfAsset& model, std::string_view source,
    std::optional<std::uint64_t> scene);

// The name models carry in MeshInstance and SkinInstance: the asset path's text when the slot has
// one, else "memory:gltf/" and the slot index.
std::string source_text_of(const vesk_assets::AssetServer& server, const vesk_assets::AssetHandle& handle);

// The message of a planned mesh whose model is not loaded.
std::string not_loaded_message(std::string_view source);

// The range a point or spot light reaches: its own when given, else where an inverse-square
// falloff of the intensity reaches 0.01; never below 0.1. NaN operands are ignored as fmax does,
// so a NaN intensity gives 0.1.
float light_range(float intensity, std::optional<float> range);

}  // namespace vesk_scene::gltf_spawn
