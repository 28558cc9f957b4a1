// The frame's mesh uploads over a scene pass on the Null device: a mesh uploaded again packs its
// morph set again in the same call, and a morph set for a mesh never uploaded fails the call.
#include "framework/gpu_render/frame_renderer/frame_mesh_assets.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"
#include "framework/gpu/request.h"
#include "framework/gpu_render/morph_gpu/morph_packing.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace frame_mesh_assets_test {

using namespace vesk_render;

// Runs the pass build to its end. A failed build is recorded as a test failure and returned as
// null, so callers must assert on the result before using it.
std::unique_ptr<ScenePass> null_pass(const GpuContext& gpu) {
  vesk_gpu::Limits limits = gpu.limits.device;
  // Fixes the alignment given to the pass, whatever the device reports.
  limits.min_uniform_buffer_offset_alignment = 256;
  ScenePassBuild build =
      scene_pass_construct(shared_pipeline_store(gpu), gpu.device, gpu.queue, limits, SceneShaderConfig{});
  auto done = vesk_gpu::block_on(std::move(build));
  // gtest evaluates the streamed message only when the check fails, so error() is not read on a
  // good result.
  EXPECT_TRUE(done) << to_string(done.error());
  return done ? std::move(*done) : nullptr;
}

// Each call returns a new object with equal contents. The tests rely on this: a second triangle()
// under the same id counts as a changed mesh. Vertex 0 keeps its default position.
std::shared_ptr<const mesh::MeshGpuData> triangle() {
  auto mesh = std::make_shared<mesh::MeshGpuData>();
  mesh->vertices.resize(3);
  mesh->vertices[1].position = {1, 0, 0};
  mesh->vertices[2].position = {0, 1, 0};
  mesh->indices = {0, 1, 2};
  return mesh;
}

// One morph target with three positions, one for each vertex of triangle(); normals and tangents
// are left empty.
std::shared_ptr<const scene::MorphTargetSet> lift() {
  auto set = std::make_shared<scene::MorphTargetSet>();
  set->targets.push_back({.positions = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, .normals = {}, .tangents = {}});
  return set;
}

// Keeps the state that has to last from one upload to the next. The mesh store, keys and morph
// records live in the pass, which must outlive the fixture; the interned indices, the leases and
// the cascade flag live here. Without the kept leases, the second upload of the same objects could
// not be recognised as unchanged.
struct MeshFixture {
  explicit MeshFixture(ScenePass& on) : pass(on) {}
  ScenePass& pass;
  InternState indices;
  // Starts as true so that an upload which clears it can be noticed.
  bool cascades_rendered = true;
  FrameAssetLeases leases;
  // Built afresh for each call, yet changes made through it, such as clearing cascades_rendered,
  // reach the fixture and the pass.
  FrameMeshTargets targets() {
    return {pass.meshes->store, indices, pass.mesh_keys, pass.joint_boxes, pass.morph_records, pass.morph_shapes,
            cascades_rendered};
  }
  std::expected<void, RenderError> upload(const GpuContext& gpu, const scene::SceneFrame& frame) {
    const Group1Sources group1{pass.layouts, pass.frame->light2d, pass.rows->joint_palette,
                               pass.rows->prev_joint_palette};
    return upload_frame_meshes(targets(), gpu.device, gpu.limits.device, group1, leases, frame);
  }
};

TEST(FrameMeshAssets, AMeshUploadedAgainPacksItsMorphSetAgainInTheSameCall) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto pass = null_pass(gpu);
  ASSERT_TRUE(pass);
  MeshFixture fixture(*pass);
  const AssetLease id{3, 1};
  scene::SceneFrame frame;
  frame.meshes.push_back({id, triangle()});
  // The morph set carries the same lease as the mesh, and that is how it finds the mesh it
  // deforms.
  frame.morph_sets.push_back({id, lift()});
  ASSERT_TRUE(fixture.upload(gpu, frame));
  // Morph records and shapes are keyed by the mesh's interned index, not by its lease, so the
  // index is looked up first.
  const std::uint32_t index = pass->mesh_keys.at(id);
  ASSERT_TRUE(pass->morph_records.contains(index));
  EXPECT_EQ(pass->morph_shapes.at(index).targets, 1u);
  EXPECT_FALSE(fixture.cascades_rendered);
  // A mark only the first packing's record carries.
  pass->morph_records.at(index).frame_tail.push_back({1, 2, 3, 4});

  // The same objects again: nothing is uploaded.
  fixture.cascades_rendered = true;
  ASSERT_TRUE(fixture.upload(gpu, frame));
  EXPECT_TRUE(fixture.cascades_rendered);
  EXPECT_FALSE(pass->morph_records.at(index).frame_tail.empty()) << "the set was not packed again";

  // A new mesh object under the id: the unchanged morph set is packed again against it.
  frame.meshes[0].asset = triangle();
  ASSERT_TRUE(fixture.upload(gpu, frame));
  ASSERT_TRUE(pass->morph_records.contains(index));
  EXPECT_TRUE(pass->morph_records.at(index).frame_tail.empty()) << "a new record, packed against the new mesh";
  // Packing again also leaves the lease current, so the set does not look changed on the next
  // frame.
  EXPECT_TRUE(lease_is_current(fixture.leases.morph_sets, id, frame.morph_sets[0].asset));
}

TEST(FrameMeshAssets, AMorphSetForAMeshNeverUploadedFailsTheCall) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto pass = null_pass(gpu);
  ASSERT_TRUE(pass);
  MeshFixture fixture(*pass);
  scene::SceneFrame frame;
  frame.morph_sets.push_back({AssetLease{9, 2}, lift()});
  auto uploaded = fixture.upload(gpu, frame);
  ASSERT_FALSE(uploaded);
  // The position of the alternative within RenderError; inserting another one before it would
  // shift this number.
  EXPECT_EQ(uploaded.error().index(), 8u);
  EXPECT_EQ(to_string(uploaded.error()),
            "mesh AssetLease { index: 9, generation: 2 } is not uploaded to this presenter; upsert it first");
  // No lease is stored for a set that failed, so the next frame does not take it for an uploaded
  // one.
  EXPECT_TRUE(fixture.leases.morph_sets.empty()) << "tried again next frame";
}

}  // namespace frame_mesh_assets_test

#include "framework/gpu_render/frame_renderer/frame_assets_upload.h"

namespace frame_mesh_assets_test {

TEST(FrameAssetsUpload, AFrameUploadsEveryListAndAFullTableOnlyReachesTheEnd) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto pass = null_pass(gpu);
  ASSERT_TRUE(pass);
  MeshFixture fixture(*pass);
  // Room for one material beside the default one.
  SceneMaterialResources materials = SceneMaterialResources::create(gpu.device, 57, 55, {});
  bool colours_made = false;
  const Group1Sources group1{pass->layouts, pass->frame->light2d, pass->rows->joint_palette,
                             pass->rows->prev_joint_palette};
  const AssetLease mesh_id{3, 1}, texture_id{4, 1};
  scene::SceneFrame frame;
  frame.meshes.push_back({mesh_id, triangle()});
  frame.morph_sets.push_back({mesh_id, lift()});
  auto texture = std::make_shared<vesk_assets::texture::Texture>();
  texture->format = {vesk_assets::texture::TextureFormat::Kind::Rgba8UnormSrgb};
  texture->width = texture->height = 1;
  // One texel of four bytes, which is the whole level of a 1 × 1 RGBA8 texture.
  texture->levels.push_back({1, 2, 3, 4});
  frame.textures.push_back({texture_id, texture});
  for (std::uint32_t i = 0; i < 2; ++i) {
    auto material = std::make_shared<material::Material>();
    // Both materials name the texture uploaded in this same frame.
    material->base_color_texture = material::MaterialTexture(texture_id);
    frame.materials.push_back({AssetLease{10 + i, 1}, material});
  }
  FrameAssetsUpload upload = frame_assets_upload(
      FrameAssetTargets{materials, fixture.targets(), group1, gpu.limits.device, nullptr, colours_made}, gpu.device,
      fixture.leases, frame);
  // The lambda holds upload by reference, so upload has to outlive every poll made through it.
  PendingStep step = [&upload](const vesk::Waker& waker) { return upload.poll(waker); };
  PendingStep view = upload_view_assets(step);
  auto answer = view(vesk::Waker());
  // A single poll must finish the work here; a pending answer would be empty and end the test.
  ASSERT_TRUE(answer);
  EXPECT_TRUE(*answer) << "the presentation goes on past a full table";
  EXPECT_TRUE(materials.texture_handles.contains(texture_id));
  EXPECT_TRUE(pass->morph_records.contains(pass->mesh_keys.at(mesh_id)));
  EXPECT_TRUE(materials.material_rows.rows.contains(AssetLease{10, 1}));
  EXPECT_TRUE(materials.material_rows.fallback.contains(AssetLease{11, 1}));
  // Only material 10 got a row and a lease. Material 11 is listed as a fallback and holds no
  // lease, hence one entry and not two.
  EXPECT_EQ(fixture.leases.materials.size(), 1u);
  // The mesh upload clears the flag on this path too, as it does when upload_frame_meshes is
  // called directly.
  EXPECT_FALSE(fixture.cascades_rendered);
}

}  // namespace frame_mesh_assets_test
