// The scene's typed asset operations: material slots and their held textures, the slot and
// generation a new material gets, typed model reads, and the release of what the spawn added.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/render/material/material.h"
#include "framework/scene/scene_assets.h"
#include "framework/scene/tests/gltf_spawn_test_models.h"

namespace scene_assets_test {

using vesk_assets::AssetEvent;
using vesk_assets::AssetEventKind;
using vesk_assets::AssetHandle;
using vesk_assets::AssetServer;
using vesk_render::material::Material;
using vesk_render::material::MaterialTexture;
using vesk_scene::scene_assets::add_material;
using vesk_scene::scene_assets::get_gltf_asset;

vesk_assets::texture::Texture small_texture() {
  return *vesk_assets::texture::Texture::new_rgba8(1, 1, {255, 255, 255, 255}, false);
}

Material naming(const AssetHandle& texture) {
  Material material;
  material.base_color_texture = MaterialTexture(vesk_render::AssetLease{texture.index(), texture.generation()});
  return material;
}

std::vector<std::uint32_t> held_indices(const AssetServer& server, const AssetHandle& handle) {
  auto guard = server.lock_state();
  std::vector<std::uint32_t> out;
  for (const AssetHandle& held : guard->slots[handle.index()].held_handles) out.push_back(held.index());
  return out;
}

TEST(SceneAssets, AMaterialReusesTheLatestFreedSlotAtItsNextGeneration) {
  const AssetServer server;
  const AssetHandle first = add_material(server, Material{});
  EXPECT_EQ(first.generation(), 1u) << "a new slot starts at 1";
  std::optional<AssetHandle> a = add_material(server, Material{});
  std::optional<AssetHandle> b = add_material(server, Material{});
  const std::uint32_t a_index = a->index();
  const std::uint32_t b_index = b->index();
  b.reset();
  a.reset();  // freed last, so reused first
  const AssetHandle reused = add_material(server, Material{});
  EXPECT_EQ(reused.index(), a_index);
  EXPECT_EQ(reused.generation(), 2u);
  const AssetHandle next = add_material(server, Material{});
  EXPECT_EQ(next.index(), b_index);

  std::optional<AssetHandle> old = add_material(server, Material{});
  const std::uint32_t old_index = old->index();
  old.reset();
  server.lock_state()->slots[old_index].generation = 0xFFFFFFFEu;
  const AssetHandle wrapped = add_material(server, Material{});
  EXPECT_EQ(wrapped.index(), old_index);
  EXPECT_EQ(wrapped.generation(), 1u);
}

TEST(SceneAssets, AMaterialHoldsTheTexturesThatStillResolve) {
  const AssetServer server;
  const AssetHandle kept = server.add(small_texture());
  std::optional<AssetHandle> freed = server.add(small_texture());
  Material material = naming(kept);
  material.emissive_texture = MaterialTexture(vesk_render::AssetLease{freed->index(), freed->generation()});
  material.normal_texture = MaterialTexture(vesk_render::kNoAsset);
  freed.reset();

  const AssetHandle handle = add_material(server, material);
  EXPECT_EQ(held_indices(server, handle), std::vector<std::uint32_t>{kept.index()});
  ASSERT_NE(server.get<Material>(handle), nullptr);
  EXPECT_EQ(*server.get<Material>(handle), material);
  const std::vector<AssetEvent> events = server.take_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (AssetEvent{handle.index(), handle.generation(), vesk::type_identity<Material>(),
                                       AssetEventKind::Added}));
}

TEST(SceneAssets, AModelIsReadOnlyFromALiveModelSlot) {
  const AssetServer server;
  const AssetHandle material = add_material(server, Material{});
  const AssetHandle model = server.add(gltf_spawn_test::meshes_model());
  EXPECT_EQ(get_gltf_asset(server, material.index(), material.generation()), nullptr);
  EXPECT_NE(get_gltf_asset(server, model.index(), model.generation()), nullptr);
  EXPECT_EQ(get_gltf_asset(server, model.index(), model.generation() + 1), nullptr);
  EXPECT_EQ(get_gltf_asset(server, 1000, 1), nullptr);
}

TEST(SceneAssets, DroppingTheSpawnReleasesEverySlotItAdded) {
  const AssetServer server;
  gltf_spawn_test::model::GltfAsset asset = gltf_spawn_test::meshes_model();
  asset.textures = {std::make_shared<const vesk_assets::texture::Texture>(small_texture())};
  asset.materials[0].base_color_texture = gltf_spawn_test::model::GltfTextureRef{.texture = 0};
  const AssetHandle model = server.add(std::move(asset));
  (void)server.take_events();

  std::vector<std::uint32_t> added;
  {
    gltf_spawn_test::SpawnRig rig(server);
    rig.request(model);
    rig.run();
    for (const AssetEvent& event : server.take_events()) {
      if (event.kind == AssetEventKind::Added) added.push_back(event.index);
    }
    // A texture, a material, the default material, five meshes and a morph set.
    EXPECT_EQ(added.size(), 9u);
  }
  std::vector<std::uint32_t> removed;
  for (const AssetEvent& event : server.take_events()) {
    if (event.kind == AssetEventKind::Removed) removed.push_back(event.index);
  }
  std::ranges::sort(added);
  std::ranges::sort(removed);
  EXPECT_EQ(removed, added);
  EXPECT_NE(server.get<gltf_spawn_test::model::GltfAsset>(model), nullptr);
}

}  // namespace scene_assets_test
