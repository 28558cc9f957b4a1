/*
 * Turns spawn requests into entities in two passes over one lazily built state. The first pass
 * loads the model behind a request, compares it with the version recorded on the entity, converts
 * the chosen scene to a document, plans and spawns that document, and then hangs the new roots
 * under the requesting entity. The second pass runs right after it on the same state, so entities
 * spawned by the first are already in the world. Failures are stored on the requesting entity as a
 * component, and the source text ties a spawned document to its model in the shared map.
 */
#include "framework/scene/gltf_spawn.h"
#include "framework/assets/asset_server_resource.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "framework/assets/server_hash.h"
#include "framework/math/nan_ignoring.h"
#include "framework/scene/animator/animator.h"
#include "framework/scene/gltf/document.h"
#include "framework/scene/gltf_material.h"
#include "framework/scene/gltf_spawn_passes.h"
#include "framework/scene/scene_assets.h"
#include "framework/scene/scene_component_registry.h"
#include "framework/scene/secondary_motion/secondary_motion.h"
#include "framework/text/quoted_text.h"

namespace vesk_scene::gltf_spawn {

namespace model = vesk_assets::gltf::model;
using vesk_ecs::EntityId;
using vesk_ecs::World;

// A new key pair is drawn on each call, so hashers from two calls place the same text differently.
SpawnKeyHasher SpawnKeyHasher::random() {
  const vesk_assets::ServerHashKey key = vesk_assets::draw_server_hash_key();
  return SpawnKeyHasher{key.key0, key.key1};
}

std::size_t SpawnKeyHasher::operator()(std::string_view text) const {
  vesk::SipHash13 hash(key0, key1);
  hash.write(text);
  return static_cast<std::size_t>(hash.finish());
}

// Both halves go in at fixed width, so (1, 2) and (2, 1) feed different bytes to the hash.
std::size_t SpawnKeyHasher::operator()(const std::pair<std::uint32_t, std::uint64_t>& key) const {
  vesk::SipHash13 hash(key0, key1);
  hash.write_u32(key.first);
  hash.write_u64(key.second);
  return static_cast<std::size_t>(hash.finish());
}

GltfSourceCache build_source_cache(const vesk_assets::AssetServer& server, std::shared_ptr<const model::GltfAsset> asset,
                                   const SpawnKeyHasher& hasher) {
  std::vector<vesk_assets::AssetHandle> textures;
  textures.reserve(asset->textures.size());
  for (const model::SharedTexture& texture : asset->textures) {
    // Handles are pushed in model order, so position i here is texture i of the model. The
    // material conversion below is given this list, which is why textures must be added first.
    textures.push_back(server.add<vesk_assets::texture::Texture>(*texture));
  }
  std::vector<vesk_assets::AssetHandle> materials;
  materials.reserve(asset->materials.size());
  for (const model::GltfMaterial& material : asset->materials) {
    materials.push_back(scene_assets::add_material(server, gltf_material::apply_gltf_material(material, textures)));
  }
  // The default material is converted with an empty texture list, as it belongs to no model.
  vesk_assets::AssetHandle default_material =
      scene_assets::add_material(server, gltf_material::apply_gltf_material(gltf_material::default_gltf_material(), {}));
  // The model pointer is moved only now, because both loops above read through it. The maps take a
  // bucket count of 0 just to reach the constructor argument that carries the hasher.
  return GltfSourceCache{.model = std::move(asset),
                         .textures = std::move(textures),
                         .materials = std::move(materials),
                         .default_material = std::move(default_material),
                         .meshes = PrimitiveHandles(0, hasher),
                         .skinned_meshes = PrimitiveHandles(0, hasher),
                         .morph_targets = PrimitiveHandles(0, hasher)};
}

std::expected<plan::SpawnedScene, GltfSpawnError> spawn_gltf_document(World& world, const model::GltfAsset& asset,
                                                                      std::string_view source,
                                                                      std::optional<std::uint64_t> scene) {
  // Conversion does not touch the world, so a document error leaves it as it was.
  auto document = gltf::gltf_to_scene_document(asset, source, scene);
  if (!document) return std::unexpected(GltfSpawnError{GltfSpawnError::Document{std::move(document.error())}});
  // The registrations are the same for every spawn: built once.
  static const registry::ComponentRegistry components = registry::build_component_registry();
  auto spawned = plan::spawn_document(world, components, *document, document::PrefabTable{});
  if (!spawned) {
    return std::unexpected(GltfSpawnError{
        GltfSpawnError::Plan{std::make_shared<const plan::ScenePlanError>(std::move(spawned.error()))}});
  }
  return std::move(*spawned);
}

// A slot without a request, or a handle that no longer names a live slot, falls through to the
// made-up name: index 7 gives "memory:gltf/7".
std::string source_text_of(const vesk_assets::AssetServer& server, const vesk_assets::AssetHandle& handle) {
  {
    // The slot pointer is read only while the guard lives. The inner scope releases the lock
    // before the fallback text is formatted.
    auto guard = server.lock_state();
    const vesk_assets::AssetSlot* slot = guard->valid_slot(handle.index(), handle.generation());
    if (slot != nullptr && slot->request != nullptr) return vesk_assets::to_string(slot->request->path);
  }
  return fmt::format("memory:gltf/{}", handle.index());
}

std::string not_loaded_message(std::string_view source) {
  return vesk_text::quoted_text(source) + " is not loaded; spawn glTF prefabs once their asset is";
}

// An intensity of 4 without a range gives sqrt(4 / 0.01) = 20. An intensity of -4 is raised to 0
// before the root, and the result then to 0.1. A given range of 0.05 also becomes 0.1.
float light_range(float intensity, std::optional<float> range) {
  using vesk_math::max_ignoring_nan;
  const float reach = range ? *range : std::sqrt(max_ignoring_nan(intensity, 0.0f) / 0.01f);
  return max_ignoring_nan(reach, 0.1f);
}

namespace {

// The failure's text when the pair names a live slot whose load failed; none while it loads or
// once the slot has gone.
std::optional<std::string> load_failure_text(const vesk_assets::AssetServer& server,
                                             const vesk_assets::AssetHandle& handle) {
  // Held until return, since the error text is built from data inside the slot.
  auto guard = server.lock_state();
  const vesk_assets::AssetSlot* slot = guard->valid_slot(handle.index(), handle.generation());
  if (slot == nullptr) return std::nullopt;
  const auto* failed = std::get_if<vesk_assets::SlotFailed>(&slot->status);
  if (failed == nullptr || failed->error == nullptr) return std::nullopt;
  return vesk_assets::to_string(*failed->error);
}

// Holds a copy of the request, so it stays valid while spawning changes the world's components.
struct GatheredRequest {
  EntityId entity;
  GltfScene request;
};

// Taking the instance out of the world first gives this function its own list of roots to walk
// while despawning. The animator's binding is cleared even when there was no instance.
void despawn_instance(World& world, EntityId entity) {
  std::optional<GltfSceneInstance> old = world.remove<GltfSceneInstance>(entity);
  if (old) {
    for (const EntityId root : old->spawned.roots) world.despawn_with_relations(root);
  }
  if (auto* animator = world.get_mut<animator::Animator>(entity)) animator->clear_binding();
}

void spawn_request(World& world, const vesk_assets::AssetServer& server, GltfSpawnState& state,
                   const GatheredRequest& gathered) {
  const EntityId entity = gathered.entity;
  const GltfScene& request = gathered.request;
  std::shared_ptr<const model::GltfAsset> asset =
      scene_assets::get_gltf_asset(server, request.asset.index(), request.asset.generation());
  // A model that is still loading leaves no trace and is looked at again on the next run, because
  // the version is not recorded yet. Any earlier instance stays in place meanwhile.
  if (asset == nullptr) {
    if (auto failure = load_failure_text(server, request.asset)) {
      (void)world.insert(entity, GltfSpawnError{GltfSpawnError::Asset{std::move(*failure)}});
    }
    return;
  }
  GltfSceneVersion version{.scene = request.scene, .asset = request.asset, .model = asset};
  // The query yields requests whether or not they changed, so this comparison is what stops a
  // finished request from spawning again on every run.
  if (const auto* current = world.get<GltfSceneVersion>(entity); current != nullptr && *current == version) return;

  (void)world.remove<GltfSpawnError>(entity);
  (void)world.insert(entity, std::move(version));
  // The same text goes into the spawned document and serves as the map key. A reload under that
  // text replaces the old model in the map.
  std::string source = source_text_of(server, request.asset);
  state.sources.insert_or_assign(source, asset);

  // The version is already recorded at this point, so a document or plan error is not retried each
  // run, but only once the scene, handle or model object differs.
  auto spawned = spawn_gltf_document(world, *asset, source, request.scene);
  if (!spawned) {
    (void)world.insert(entity, std::move(spawned.error()));
    return;
  }
  // The old instance goes only after the new one has spawned, so a failed respawn keeps the
  // previous entities. It must also go before the new instance is inserted, or the new roots would
  // be the ones despawned.
  if (world.get<GltfSceneInstance>(entity) != nullptr) despawn_instance(world, entity);
  if (auto* motion = world.get_mut<secondary_motion::SecondaryMotion>(entity)) motion->reset_unbuilt();
  for (const EntityId root : spawned->roots) (void)world.set_parent(root, entity);
  (void)world.insert(entity, GltfSceneInstance{std::move(*spawned)});
  // An existing component is kept, having been reset above; one is added only for a model with
  // spring chains.
  if (!asset->spring_chains.empty() && world.get<secondary_motion::SecondaryMotion>(entity) == nullptr) {
    (void)world.insert(entity, secondary_motion::SecondaryMotion{});
  }
}

}  // namespace

void run_request_pass(World& world, const vesk_assets::AssetServer& server, GltfSpawnState& state) {
  // Requests are copied out first, because spawning inserts and removes components and must not do
  // so while the query is iterating.
  std::vector<GatheredRequest> gathered;
  state.requests.for_each(world, [&gathered](EntityId entity, const GltfScene& request) {
    gathered.push_back(GatheredRequest{entity, request});
  });
  for (const GatheredRequest& request : gathered) spawn_request(world, server, state, request);
}

void GltfSpawnSystem::run(World& world) {
  // The state is built before the server lookup, so built() turns true even on a run that then
  // finds no server.
  if (!state_) {
    world.register_fragment<GltfScene>();
    world.register_fragment<plan::SceneEntity>();
    // One draw serves the state and both of its maps.
    const SpawnKeyHasher hasher = SpawnKeyHasher::random();
    state_.emplace(GltfSpawnState{
        .requests = vesk_ecs::Query<vesk_ecs::Read<GltfScene>>::create(world),
        .planned = vesk_ecs::Query<vesk_ecs::Added<plan::SceneEntity>>::create(world),
        .hasher = hasher,
        .sources = SourceMap<std::shared_ptr<const model::GltfAsset>>(0, SpawnTextHasher{hasher}),
        .caches = SourceMap<GltfSourceCache>(0, SpawnTextHasher{hasher}),
    });
  }
  const vesk_assets::AssetServer* found = vesk_assets::world_asset_server(world);
  if (found == nullptr) return;
  // The passes change the world, so they work from a local copy of the server and not through a
  // pointer obtained from that world.
  const vesk_assets::AssetServer server = *found;
  run_request_pass(world, server, *state_);
  run_planned_pass(world, server, *state_);
}

}  // namespace vesk_scene::gltf_spawn
