// The render model's assets looked up on a real asset server by slot index and generation, as
// extraction and picking do with the keys their components hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/assets/texture/texture.h"
#include "framework/render/asset_lease.h"
#include "framework/render/material/material.h"
#include "framework/render/mesh/mesh_data.h"
#include "framework/render/scene/morph_target_set.h"
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"

namespace vesk_render::scene::typed_asset_lookup_test {
namespace {

using vesk_assets::AssetHandle;
using vesk_assets::AssetServer;
using vesk_assets::texture::Texture;
using vesk_render::material::Material;
using vesk_render::mesh::MeshGpuData;
using vesk_render::skinned_mesh::SkinnedMeshGpuData;

// Copies only the two numbers, so the key does not keep the asset alive: once the handle is gone,
// a lookup with it finds nothing.
AssetLease lease_of(const AssetHandle& handle) { return AssetLease{handle.index(), handle.generation()}; }

// The name is what the tests use to tell which mesh a lookup returned.
MeshGpuData named_mesh(const char* name) {
  MeshGpuData mesh;
  mesh.vertices.resize(3);
  mesh.name = name;
  return mesh;
}

// One pixel of four bytes, with the red value serving as the mark by which a test recognizes the
// texture.
Texture solid_texture(std::uint8_t red) {
  auto texture = Texture::new_rgba8(1, 1, {red, 0, 0, 255}, false);
  // A non-fatal check, because the fatal form returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(texture.has_value());
  return std::move(*texture);
}

TEST(TypedAssetLookup, GivesTheValueOnlyForALiveSlotOfItsGenerationAndType) {
  AssetServer server;
  // Held in an optional so that the test can drop the only handle at a chosen moment while the
  // server lives on.
  std::optional<AssetHandle> mesh_handle = server.add(named_mesh("first"));
  // Taken while the handle exists, because the key is needed again after the handle is gone.
  const AssetLease key = lease_of(*mesh_handle);

  const auto found = server.get<MeshGpuData>(key.index, key.generation);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "first");
  // The slot is live and the index is right, so the generation alone must turn this lookup away.
  EXPECT_EQ(server.get<MeshGpuData>(key.index, key.generation + 1), nullptr);  // another generation
  EXPECT_EQ(server.get<MeshGpuData>(key.index + 1, key.generation), nullptr);  // past the table
  // The same key asked as another asset type.
  EXPECT_EQ(server.get<Material>(key.index, key.generation), nullptr);
  // Index and generation both match here; only the stored type differs, and the answer is null
  // instead of a wrongly typed pointer.
  EXPECT_EQ(server.get<SkinnedMeshGpuData>(key.index, key.generation), nullptr);
  EXPECT_EQ(server.get<MorphTargetSet>(key.index, key.generation), nullptr);

  // The reference taken out lives on after the slot is freed; the key does not.
  mesh_handle.reset();
  // Nothing comes between dropping the handle and this lookup, so the lookup itself must already
  // see the slot as freed.
  EXPECT_EQ(server.get<MeshGpuData>(key.index, key.generation), nullptr);
  // The pointer from the first lookup shares ownership of the value, so the mesh can still be read
  // although its slot is gone.
  EXPECT_EQ(found->name, "first");

  // The freed index comes back at a new generation: the old key still names nothing.
  const AssetHandle reused = server.add(named_mesh("second"));
  // Since the index repeats, a key compared by index alone would now silently name the second
  // mesh.
  EXPECT_EQ(reused.index(), key.index);
  EXPECT_NE(reused.generation(), key.generation);
  EXPECT_EQ(server.get<MeshGpuData>(key.index, key.generation), nullptr);
  const auto second = server.get<MeshGpuData>(reused.index(), reused.generation());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->name, "second");
}

TEST(TypedAssetLookup, EachRenderAssetTypeUnderItsOwnKey) {
  // Four asset types share this server, each marked by a different value: metallic 0.25, one
  // matrix, two targets and red 7.
  AssetServer server;
  Material material;
  material.metallic = 0.25f;
  SkinnedMeshGpuData skinned;
  skinned.inverse_bind_matrices = {vesk_math::Mat4::identity()};
  MorphTargetSet morphs;
  morphs.targets.resize(2);
  const AssetHandle material_handle = server.add(material);
  const AssetHandle skinned_handle = server.add(skinned);
  const AssetHandle morph_handle = server.add(morphs);
  const AssetHandle texture_handle = server.add(solid_texture(7));

  const auto got_material = server.get<Material>(material_handle.index(), material_handle.generation());
  ASSERT_NE(got_material, nullptr);
  // Exact comparison is fine because the value is only stored and read back, and 0.25 has an exact
  // binary form.
  EXPECT_EQ(got_material->metallic, 0.25f);
  const auto got_skinned = server.get<SkinnedMeshGpuData>(skinned_handle.index(), skinned_handle.generation());
  ASSERT_NE(got_skinned, nullptr);
  EXPECT_EQ(got_skinned->inverse_bind_matrices.size(), 1u);
  const auto got_morphs = server.get<MorphTargetSet>(morph_handle.index(), morph_handle.generation());
  ASSERT_NE(got_morphs, nullptr);
  EXPECT_EQ(got_morphs->targets.size(), 2u);
  const auto got_texture = server.get<Texture>(texture_handle.index(), texture_handle.generation());
  ASSERT_NE(got_texture, nullptr);
  // The first byte of the first level is the red channel of the only pixel.
  EXPECT_EQ(got_texture->levels.at(0).at(0), 7);
  // Crossed keys give nothing.
  EXPECT_EQ(server.get<Texture>(material_handle.index(), material_handle.generation()), nullptr);
  // Both keys name live slots, so only the check of the stored type can reject them.
  EXPECT_EQ(server.get<MeshGpuData>(skinned_handle.index(), skinned_handle.generation()), nullptr);
}

TEST(TypedAssetLookup, FirstLiveTextureSkipsStaleKeys) {
  AssetServer server;
  // This texture is dropped before the others are added, so its key is stale by the time the list
  // is searched.
  std::optional<AssetHandle> gone = server.add(solid_texture(1));
  const AssetLease stale = lease_of(*gone);
  gone.reset();
  // May take over the freed index, in which case the stale key and this one differ only in
  // generation.
  const AssetHandle second = server.add(solid_texture(2));
  const AssetHandle third = server.add(solid_texture(3));
  const AssetHandle mesh = server.add(named_mesh("not a texture"));

  // The stale key stands first, and two live textures follow it. Red 2 as the result shows both
  // that the stale key was skipped and that the search stopped at the first match, since going on
  // to the last would give 3.
  const std::vector<AssetLease> keys = {stale, lease_of(second), lease_of(third)};
  const auto first = server.first_live<Texture>(keys);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->levels.at(0).at(0), 2);

  // A live slot holding another type is passed over like a stale one.
  const std::vector<AssetLease> mesh_first = {lease_of(mesh), lease_of(third)};
  // The mesh key is live, so being live is not enough: the slot must also hold the type asked for.
  const auto after_mesh = server.first_live<Texture>(mesh_first);
  ASSERT_NE(after_mesh, nullptr);
  EXPECT_EQ(after_mesh->levels.at(0).at(0), 3);

  // When every key is passed over the result is null, just as for the empty list below, so a
  // caller has one case to handle for "no texture".
  EXPECT_EQ(server.first_live<Texture>(std::vector<AssetLease>{stale, lease_of(mesh)}), nullptr);
  EXPECT_EQ(server.first_live<Texture>(std::vector<AssetLease>{}), nullptr);
}

}  // namespace
}  // namespace vesk_render::scene::typed_asset_lookup_test
