// What a frame holds and draws: meshes, materials, textures and morph sets held once each, the
// draws an asset that is not loaded skips, morph weights own or the parent's, pick ids, skinned
// joint matrices and billboard turns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "framework/render/mesh_billboard/mesh_billboard.h"
#include "framework/render/scene/morph_weights.h"
#include "framework/render/scene/tests/extract_fixture.h"
#include "framework/render/scene/uv_rect.h"
#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"

namespace extract_assets_test {
namespace {

using namespace extract_fixture;
using namespace vesk_render::scene;
using vesk_render::kNoAsset;

// Keeps the list's order and length, so comparing the result with a one-element vector also proves
// that an asset is not held twice.
template <class T>
std::vector<AssetLease> leases(const std::vector<HeldAsset<T>>& held) {
  std::vector<AssetLease> out;
  for (const HeldAsset<T>& h : held) out.push_back(h.lease);
  return out;
}

// The instance drawn for the entity, found by its pick id.
const Instance& instance_of(const SceneFrame& frame, EntityId entity) {
  // The pick id comes from the entity's index alone; its generation plays no part in the match.
  for (const Instance& instance : frame.draws.instances) {
    if (instance.pick_id == instance_pick_id(entity.index)) return instance;
  }
  // ADD_FAILURE marks the test failed but lets it run on, so some instance must still be returned.
  // The callers assert the instance count first, which guarantees that there is a front element.
  ADD_FAILURE() << "no instance for entity " << entity.index;
  return frame.draws.instances.front();
}

// The weights an instance's range names.
std::vector<float> weights_of(const SceneFrame& frame, const Instance& instance) {
  // The range is an offset and a count into the one weight array shared by the frame's draws; a
  // count of 0 gives an empty vector.
  const auto begin = frame.draws.morph_weights.begin() + instance.morph.first;
  return {begin, begin + instance.morph.count};
}

// Inverses, products and decompositions round, so matrices are compared element by element within
// 1e-5.
void expect_near(const Mat4& got, const Mat4& want) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], 1e-5f) << "element " << i;
}

// The image of the local +Z axis under a rotation.
Vec3 z_axis(Quat q) {
  // `at` takes the column first. Without a translation, column 2 is where (0, 0, 1) lands.
  const Mat4 m = placed({}, q);
  return {m.at(2, 0), m.at(2, 1), m.at(2, 2)};
}
// The same reading for column 1. A Z axis alone leaves the roll about it open; with Y also
// checked, the rotation is fixed.
Vec3 y_axis(Quat q) {
  const Mat4 m = placed({}, q);
  return {m.at(1, 0), m.at(1, 1), m.at(1, 2)};
}
void expect_near(Vec3 got, Vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST(ExtractAssets, SharedMeshAndMaterialAreHeldOnceAndDrawnTwice) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  const AssetHandle texture = scene.texture();
  const AssetHandle mesh = scene.triangle_mesh();
  // One texture named by two slots.
  const AssetHandle material = scene.material({lease_of(texture), lease_of(texture)});
  const EntityId first = scene.world.spawn(Mesh3d{mesh}, MeshMaterial3d{material}, GlobalMatrix{placed({1, 0, 0})});
  const EntityId second = scene.world.spawn(Mesh3d{mesh}, MeshMaterial3d{material}, GlobalMatrix{placed({2, 0, 0})},
                                            MeshUvRect{0.5f, 0.25f, 0.5f, 0.5f});

  const std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  // Two entities name the mesh and the material, and the material names its texture in two slots,
  // yet each list holds one lease.
  EXPECT_EQ(leases(frame->meshes), std::vector<AssetLease>{lease_of(mesh)});
  EXPECT_EQ(leases(frame->materials), std::vector<AssetLease>{lease_of(material)});
  EXPECT_EQ(leases(frame->textures), std::vector<AssetLease>{lease_of(texture)});
  ASSERT_EQ(frame->draws.instances.size(), 2u);
  // The two entities live in different tables; the walk goes table by table.
  const Instance& a = instance_of(*frame, first);
  EXPECT_EQ(a.mesh, lease_of(mesh));
  EXPECT_EQ(a.material, lease_of(material));
  // The instance's own texture stays unset; the material's texture reaches the frame through the
  // `textures` list instead.
  EXPECT_EQ(a.texture, kNoAsset);
  EXPECT_EQ(a.transform.translation, (Vec3{1, 0, 0}));
  // Without a MeshUvRect the rectangle is offset 0, 0 and size 1, 1, the whole texture.
  EXPECT_EQ(a.uv_rect, (std::array<float, 4>{0, 0, 1, 1}));
  EXPECT_EQ(a.morph, ListRange{});
  EXPECT_EQ(a.layers, 1u);
  EXPECT_EQ(a.tint, (vesk_math::LinearRgba{1, 1, 1, 1}));
  EXPECT_EQ(instance_of(*frame, second).uv_rect, (std::array<float, 4>{0.5f, 0.25f, 0.5f, 0.5f}));
}

TEST(ExtractAssets, DroppingTheFrameGivesEveryAssetBack) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  const AssetHandle texture = scene.texture();
  const AssetHandle mesh = scene.triangle_mesh();
  const AssetHandle material = scene.material({lease_of(texture)});
  scene.world.spawn(Mesh3d{mesh}, MeshMaterial3d{material}, GlobalMatrix{placed({})});
  // Absolute counts include whatever the server and the looked-up pointer hold themselves, so only
  // the difference from `before` means anything.
  const auto uses = [&] {
    return std::vector<long>{scene.server.get<vesk_render::mesh::MeshGpuData>(mesh).use_count(),
                             scene.server.get<vesk_render::material::Material>(material).use_count(),
                             scene.server.get<vesk_assets::texture::Texture>(texture).use_count()};
  };
  const std::vector<long> before = uses();
  std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  EXPECT_EQ(uses(), (std::vector<long>{before[0] + 1, before[1] + 1, before[2] + 1})) << "one reference each";
  // Destroying the frame must bring the counts back to where they were; a reference kept elsewhere
  // by the extraction would leave one too high.
  frame.reset();
  EXPECT_EQ(uses(), before);
}

TEST(ExtractAssets, AnAssetNotLoadedSkipsOnlyItsDraw) {
  struct Case {
    const char* what;
    bool texture_loaded;
    bool morphs_loaded;
    std::size_t materials;
    std::size_t textures;
  };
  // The two rows fail at different stages. In the first, the loaded texture is not held either,
  // because the material is taken whole or not at all. In the second, the material and its two
  // distinct textures were already held when the morph set turned out to be missing, and they
  // stay.
  const Case cases[] = {
      {"second texture not loaded: nothing of the material is held", false, true, 0, 0},
      {"morph set not loaded: material and textures stay held", true, false, 1, 2},
  };
  for (const Case& c : cases) {
    ExtractScene scene;
    scene.camera(placed({0, 0, 5}));
    const AssetHandle loaded = scene.texture();
    const AssetHandle second = scene.texture();
    const AssetHandle material = scene.material({lease_of(loaded), c.texture_loaded ? lease_of(second) : kNeverLoaded});
    // A handle to an asset of another type reads as not loaded.
    const AssetHandle morphs = c.morphs_loaded ? scene.morph_set() : scene.texture();
    const AssetHandle mesh = scene.triangle_mesh();
    scene.world.spawn(Mesh3d{mesh}, MeshMaterial3d{material}, MeshMorphs{morphs}, GlobalMatrix{placed({})});
    // A draw that needs nothing missing still comes through.
    scene.world.spawn(Mesh3d{mesh}, GlobalMatrix{placed({})});

    const std::optional<SceneFrame> frame = scene.extract();
    ASSERT_TRUE(frame) << c.what;
    ASSERT_EQ(frame->draws.instances.size(), 1u) << c.what;
    // Only the bare entity was spawned without a material, so this shows which of the two draws
    // survived.
    EXPECT_EQ(frame->draws.instances[0].material, kNoAsset) << c.what;
    EXPECT_EQ(frame->materials.size(), c.materials) << c.what;
    EXPECT_EQ(frame->textures.size(), c.textures) << c.what;
    EXPECT_TRUE(frame->morph_sets.empty()) << c.what;
    // The bare draw needs the mesh as well, so its single lease is expected in both rows.
    EXPECT_EQ(leases(frame->meshes), std::vector<AssetLease>{lease_of(mesh)}) << c.what;
  }
}

TEST(ExtractAssets, MorphWeightsAreTheEntitysOrItsParents) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  const AssetHandle mesh = scene.triangle_mesh();
  const AssetHandle set = scene.morph_set();
  // The parent has weights but no mesh. It draws nothing itself, which is why four spawned
  // entities give three instances.
  const EntityId parent = scene.world.spawn(MorphWeights{{0.5f, 1.0f}});
  const EntityId child = scene.world.spawn(Mesh3d{mesh}, MeshMorphs{set}, GlobalMatrix{placed({})});
  ASSERT_TRUE(scene.world.set_parent(child, parent));
  const EntityId own =
      scene.world.spawn(Mesh3d{mesh}, MeshMorphs{set}, MorphWeights{{0.1f, 0.2f, 0.3f}}, GlobalMatrix{placed({})});
  // Morph targets without weights anywhere: no range.
  const EntityId none = scene.world.spawn(Mesh3d{mesh}, MeshMorphs{set}, GlobalMatrix{placed({})});

  const std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->draws.instances.size(), 3u);
  EXPECT_EQ(weights_of(*frame, instance_of(*frame, child)), (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(weights_of(*frame, instance_of(*frame, own)), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(instance_of(*frame, none).morph, ListRange{});
  // Back to back in walk order: the first drawn starts at 0, the next where it ends.
  const std::vector<Instance>& drawn = frame->draws.instances;
  // The drawn order is not assumed: the loop follows the instances as they come and checks that
  // each range starts where the one before ended. The child's two weights and the other entity's
  // three add up to 5.
  std::uint32_t next = 0;
  for (const Instance& instance : drawn) {
    // An instance without weights has the default range, whose start need not match the running
    // offset.
    if (instance.morph.count == 0) continue;
    EXPECT_EQ(instance.morph.first, next);
    next += instance.morph.count;
  }
  EXPECT_EQ(next, 5u);
  EXPECT_EQ(frame->draws.morph_weights.size(), 5u);
  EXPECT_EQ(leases(frame->morph_sets), std::vector<AssetLease>{lease_of(mesh)})
      << "held once, under the lease of the mesh that uses it";
}

TEST(ExtractAssets, PickIdIsTheIndexPlusOneNeverZero) {
  const std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
  // The last pair is the edge: the greatest index plus one wraps to 0, and the id becomes 1
  // instead. That index therefore shares its id with index 0.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 1}, {41, 42}, {top - 1, top}, {top, 1}};
  for (const auto& [index, pick] : cases) EXPECT_EQ(instance_pick_id(index), pick) << index;
}

TEST(ExtractAssets, ANegativeDeterminantGoesIntoTheXScale) {
  ExtractScene scene;
  scene.camera(placed({0, 0, 5}));
  // A quaternion holds half the angle, so this is a turn of 0.6 radians about Y.
  const Quat turn{0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)};
  // The scale -2, 3, 4 gives a determinant of -24. Lengths of the matrix columns are all positive
  // and lose that sign, so the decomposition has to put it back on one axis; X is the one
  // expected.
  scene.world.spawn(Mesh3d{scene.triangle_mesh()}, GlobalMatrix{placed({1, 2, 3}, turn, {-2.0f, 3.0f, 4.0f})});
  const std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  const vesk_math::Transform3d& t = frame->draws.instances.at(0).transform;
  EXPECT_NEAR(t.scale.x, -2.0f, 1e-5f);
  EXPECT_NEAR(t.scale.y, 3.0f, 1e-5f);
  EXPECT_NEAR(t.scale.z, 4.0f, 1e-5f);
  // Recomposing checks scale and rotation together: a sign put on X without the matching rotation
  // would pass the three checks above and fail here.
  expect_near(vesk_math::transform3d_to_mat4(t), placed({1, 2, 3}, turn, {-2.0f, 3.0f, 4.0f}));
}

struct SkinScene : ExtractScene {
  // The mesh carries inverse bind matrices only, with no vertices.
  AssetHandle skinned_mesh(std::vector<Mat4> inverse_binds) {
    vesk_render::skinned_mesh::SkinnedMeshGpuData mesh;
    mesh.inverse_bind_matrices = std::move(inverse_binds);
    return server.add(std::move(mesh));
  }
};

TEST(ExtractSkinning, JointMatricesAreRelativeToTheSkinnedEntity) {
  SkinScene scene;
  scene.camera(placed({0, 0, 5}));
  const Mat4 bind = placed({0, -1, 0});
  const AssetHandle mesh = scene.skinned_mesh({bind});  // one matrix for two joints
  // The entity is both moved and turned (0.8 radians about Z), so leaving out its inverse, or
  // multiplying in another order, changes the palette.
  const Mat4 entity = placed({0, 0, 2}, {0.0f, 0.0f, std::sin(0.4f), std::cos(0.4f)});
  const EntityId joint0 = scene.world.spawn(GlobalMatrix{placed({1, 0, 0})});
  const EntityId joint1 = scene.world.spawn(GlobalMatrix{placed({0, 3, 0})});
  scene.world.spawn(SkinnedMesh3d{{joint0, joint1}, mesh, nullptr, 0}, GlobalMatrix{entity});
  // A dead joint skips its draw and appends nothing.
  const EntityId gone = scene.world.spawn(GlobalMatrix{});
  // Despawned before the extraction, so the joint list below holds an id that no longer resolves.
  ASSERT_TRUE(scene.world.despawn(gone));
  scene.world.spawn(SkinnedMesh3d{{joint0, gone}, mesh, nullptr, 0}, GlobalMatrix{entity});
  // Spawned after the skipped draw to show that nothing of it remains: had its living first joint
  // stayed in the palette, this draw would start at 3 instead of 2.
  scene.world.spawn(SkinnedMesh3d{{joint1}, mesh, nullptr, 0}, GlobalMatrix{entity});

  const std::optional<SceneFrame> frame = scene.extract();
  ASSERT_TRUE(frame);
  const FrameDrawList& draws = frame->draws;
  ASSERT_EQ(draws.skinned.size(), 2u);
  // Two joints, none from the skipped draw, then one.
  ASSERT_EQ(draws.palette.size(), 3u);
  const Mat4 to_entity = vesk_math::mat4_inverse(entity);
  // Read from the right: inverse bind matrix, then the joint's world matrix, then the inverse of
  // the entity's.
  expect_near(draws.palette[0], vesk_math::mat4_multiply(vesk_math::mat4_multiply(to_entity, placed({1, 0, 0})), bind));
  // The second joint has no inverse bind matrix in the mesh, so none enters its product; it counts
  // as the identity.
  expect_near(draws.palette[1], vesk_math::mat4_multiply(to_entity, placed({0, 3, 0})));
  EXPECT_EQ(draws.skinned[0].palette_start, 0u);
  EXPECT_EQ(draws.skinned[0].joint_count, 2u);
  EXPECT_EQ(draws.skinned[1].palette_start, 2u) << "the first draw's joint count";
  EXPECT_EQ(draws.skinned[1].joint_count, 1u);
  EXPECT_EQ(draws.skinned[0].instance.mesh, lease_of(mesh));
  EXPECT_EQ(leases(frame->skinned_meshes), std::vector<AssetLease>{lease_of(mesh)});
  // Skinned meshes have lists of their own, for the held assets and for the draws; the plain ones
  // stay empty.
  EXPECT_TRUE(frame->meshes.empty());
  EXPECT_TRUE(draws.instances.empty());
}

TEST(ExtractBillboards, TurnTowardsTheEye) {
  // A turn of 0.4 radians about Y as the entity's own rotation. The billboard must replace it in
  // the cases below, and must return it when there is no direction to face.
  const Quat kept{0.0f, std::sin(0.2f), 0.0f, std::cos(0.2f)};
  struct Case {
    const char* what;
    std::uint8_t mode;
    Vec3 at;
    Vec3 z;  // where the mesh's +Z ends up
    Vec3 y;
  };
  const float r = 1.0f / std::sqrt(2.0f);
  // The camera stands at (0, 4, 4).
  const Case cases[] = {
      {"mode 0 faces the eye fully", 0, {0, 0, 0}, {0, r, r}, {0, r, -r}},
      {"mode 1 turns about the vertical only", 1, {4, 0, 4}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    ExtractScene scene;
    scene.camera(placed({0, 4, 4}));
    scene.world.spawn(Mesh3d{scene.triangle_mesh()}, vesk_render::mesh_billboard::MeshBillboard3d{c.mode},
                      GlobalMatrix{placed(c.at, kept)});
    const std::optional<SceneFrame> frame = scene.extract();
    ASSERT_TRUE(frame) << c.what;
    const Quat q = frame->draws.instances.at(0).transform.rotation;
    expect_near(z_axis(q), c.z, c.what);
    expect_near(y_axis(q), c.y, c.what);
  }
  // An eye at the entity's own position leaves nothing to face.
  for (const std::uint8_t mode : {0, 1}) {
    // Position and eye coincide, so the offset has no length and cannot be normalised. The
    // comparison is exact because the rotation comes back unchanged.
    const Quat q = billboard_rotation(mode, {1, 2, 3}, kept, {1, 2, 3}, {0, 1, 0});
    EXPECT_EQ(q, kept) << int{mode};
  }
}

}  // namespace
}  // namespace extract_assets_test
