// A scene view's frame update and quality tier through the compositor's port on lavapipe: what an
// update uploads into the view's own scene pass (and what it leaves alone, releases or refuses),
// a frame drawn from the uploaded assets, and a tier reaching the pipelines, cascades and cubes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>
#include <memory>

#include "framework/gpu_render/frame_renderer/quality_application.h"
#include "framework/gpu_render/offscreen/offscreen_scene_port.h"
#include "framework/gpu_render/scene_pass/reserved_primitives.h"
#include "framework/gpu_render/tests/offscreen_fixtures.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace offscreen_scene_update_test {

using namespace vesk_render;
using vesk_render_testing::Texel;

using OffscreenSceneUpdate = vesk_render_testing::OffscreenSceneViewTest<32>;

const AssetLease kMesh{5, 1};
const AssetLease kMaterial{6, 1};
const AssetLease kTexture{7, 1};

// The unit cube, a red material sampling a white 1 x 1 texture, and one instance of both.
std::shared_ptr<scene::SceneFrame> red_cube_frame() {
  auto frame = std::make_shared<scene::SceneFrame>();
  frame->meshes.push_back({kMesh, std::make_shared<mesh::MeshGpuData>(reserved_primitive_geometry(1))});
  auto texture = std::make_shared<vesk_assets::texture::Texture>();
  texture->format = {vesk_assets::texture::TextureFormat::Kind::Rgba8UnormSrgb};
  texture->width = texture->height = 1;
  texture->levels.push_back({255, 255, 255, 255});
  frame->textures.push_back({kTexture, texture});
  auto material = std::make_shared<material::Material>();
  material->base_color = {1.0f, 0.0f, 0.0f, 1.0f};
  material->base_color_texture = material::MaterialTexture(kTexture);
  frame->materials.push_back({kMaterial, material});
  frame->draws.camera.eye = {0.0f, 1.5f, 3.0f};
  frame->draws.camera_extra = {0.0f, 0.0f, 0.0f, 0.5f};
  scene::Instance cube;
  cube.mesh = kMesh;
  cube.material = kMaterial;
  frame->draws.instances.push_back(cube);
  return frame;
}

TEST_F(OffscreenSceneUpdate, AnUpdateUploadsOnceDrawsAndReleasesWhatTheSceneDropped) {
  auto frame = red_cube_frame();
  ASSERT_TRUE(update(frame));
  ASSERT_TRUE(pass().mesh_keys.contains(kMesh));
  ASSERT_TRUE(pass().material_rows.rows.contains(kMaterial));
  ASSERT_TRUE(pass().textures.contains(kTexture));
  const std::uint32_t row = pass().material_rows.rows.at(kMaterial);
  EXPECT_NE(row, 0u);

  // The frame draws from what the update put into the pass.
  vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("offscreen-update-test");
  auto encoded = renderer->encode(SceneFrame{frame}, encoder);
  ASSERT_TRUE(encoded) << to_string(encoded.error());
  gpu->device.submit_one(encoder.finish("offscreen-update-test"));
  const std::vector<Texel> texels = vesk_render_testing::texels_of(
      *gpu, renderer->renderer().color_target.texture, vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize);
  const Texel centre = texels[(kSize / 2) * kSize + kSize / 2];
  EXPECT_GT(centre[0], 0.1f) << "the uploaded material's red";
  EXPECT_GT(centre[0], 4 * (centre[1] + centre[2]));

  // The same objects again: nothing is uploaded, so the cascade maps stay valid.
  pass().cascade_cache.maps_rendered = true;
  ASSERT_TRUE(update(frame));
  EXPECT_TRUE(pass().cascade_cache.maps_rendered) << "nothing was uploaded";
  EXPECT_EQ(pass().material_rows.rows.at(kMaterial), row);

  // The scene lets go of its material and texture: the next update gives both back.
  auto dropped = std::make_shared<scene::SceneFrame>();
  dropped->meshes = frame->meshes;
  frame.reset();
  ASSERT_TRUE(update(dropped));
  EXPECT_FALSE(pass().material_rows.rows.contains(kMaterial));
  EXPECT_FALSE(pass().textures.contains(kTexture));
  EXPECT_TRUE(pass().mesh_keys.contains(kMesh));
  EXPECT_TRUE(renderer->assets()->leases.materials.empty());

  // A morph set for the mesh: the morph kind's pipelines exist before the set is packed.
  const auto has_morph_kind = [this] {
    return std::ranges::find(pass().pipelines->known_kinds(), MeshKind{.morphed = true}) !=
           pass().pipelines->known_kinds().end();
  };
  ASSERT_FALSE(has_morph_kind());
  auto set = std::make_shared<scene::MorphTargetSet>();
  set->targets.push_back({.positions = std::vector<std::array<float, 3>>(dropped->meshes[0].asset->vertices.size(), {0, 0, 1}),
                          .normals = {},
                          .tangents = {}});
  dropped->morph_sets.push_back({kMesh, set});
  ASSERT_TRUE(update(dropped));
  EXPECT_TRUE(has_morph_kind());
  EXPECT_TRUE(pass().morph_records.contains(pass().mesh_keys.at(kMesh)));
}

TEST_F(OffscreenSceneUpdate, ABadAssetIsAnErrorAndTheViewKeepsWhatItHad) {
  auto frame = red_cube_frame();
  ASSERT_TRUE(update(frame));
  const std::uint32_t row = pass().material_rows.rows.at(kMaterial);

  struct Case {
    const char* name;
    std::function<void(scene::SceneFrame&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"morph set without its mesh",
       [](scene::SceneFrame& f) {
         auto set = std::make_shared<scene::MorphTargetSet>();
         set->targets.push_back({.positions = {{0, 0, 1}}, .normals = {}, .tangents = {}});
         f.morph_sets.push_back({AssetLease{9, 2}, set});
       },
       "mesh AssetLease { index: 9, generation: 2 } is not uploaded to this presenter; upsert it first"},
      {"material naming a texture never uploaded",
       [](scene::SceneFrame& f) {
         auto material = std::make_shared<material::Material>();
         material->base_color_texture = material::MaterialTexture(AssetLease{8, 3});
         f.materials.push_back({AssetLease{11, 1}, material});
       },
       "names texture AssetLease { index: 8, generation: 3 }, which the presenter has not uploaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto spoiled = std::make_shared<scene::SceneFrame>(*frame);
    c.spoil(*spoiled);
    auto answer = update(spoiled);
    ASSERT_FALSE(answer);
    EXPECT_NE(to_string(answer.error()).find(c.message), std::string::npos) << to_string(answer.error());
    // What the view had stays, and the pass has its table back.
    EXPECT_EQ(pass().material_rows.rows.at(kMaterial), row);
    EXPECT_TRUE(pass().textures.contains(kTexture));
    EXPECT_TRUE(pass().mesh_keys.contains(kMesh));
    EXPECT_NE(pass().materials->table.view.get(), nullptr);
    EXPECT_FALSE(renderer->assets()->leases.materials.contains(AssetLease{11, 1}));
  }
  // A frame that is not a scene model's has nothing to upload.
  EXPECT_FALSE(run(renderer->update_frame(SceneFrame{})));
}

TEST_F(OffscreenSceneUpdate, ATierReachesThePipelinesCascadesAndCubesAndAnEqualOneRebuildsNothing) {
  const std::uint32_t mask = renderer->renderer().frame_renderer->configuration->sample_count_mask;
  SceneSettings settings{.scene_level = 4, .tier = 3, .tier_again = 2, .scene_switch_a = 1, .scene_switch_b = 1,
                         .scene_switch_c = 0};
  const QualityTier tier{.render_scale = 1.0f, .shadow_map_size = 8192, .msaa_level = 3};
  ASSERT_TRUE(run(renderer->apply_quality_tier(settings, tier)));
  const std::uint8_t level = effective_msaa_level(3, mask);
  EXPECT_EQ(pass().pipelines->sample_count(), msaa_sample_count(level));
  ASSERT_TRUE(pass().shadows.cascades);
  EXPECT_EQ(pass().shadows.cascades->size, std::min(8192u, renderer->renderer().shadow_size_limit));
  EXPECT_EQ(vesk_gpu::texture_size(pass().ibl.cube).width, 128u);
  EXPECT_EQ(vesk_gpu::texture_size(pass().ibl.irradiance).width, 32u);
  EXPECT_EQ(pass().ibl.max_mip, 7.0f);
  EXPECT_EQ(renderer->renderer().frame_renderer->frame_settings, (std::array<std::uint8_t, 3>{1, 0, 1}));
  EXPECT_EQ(renderer->prepared().look, 3);
  EXPECT_EQ(renderer->prepared().max_cascades, 4u);
  EXPECT_EQ(renderer->prepared().msaa_level, level);

  // The same tier again: no new cascade maps, no new cubes.
  const auto* cascades = pass().shadows.cascades->texture.get();
  const auto* cube = pass().ibl.cube.get();
  pass().cascade_cache.maps_rendered = true;
  ASSERT_TRUE(run(renderer->apply_quality_tier(settings, tier)));
  EXPECT_EQ(pass().shadows.cascades->texture.get(), cascades);
  EXPECT_EQ(pass().ibl.cube.get(), cube);
  EXPECT_TRUE(pass().cascade_cache.maps_rendered);

  // Level 0 and a size of 0: one sample and 1-texel maps, which the cascade cache must draw anew.
  ASSERT_TRUE(run(renderer->apply_quality_tier(settings, {.render_scale = 1.0f, .shadow_map_size = 0, .msaa_level = 0})));
  EXPECT_EQ(pass().pipelines->sample_count(), 1u);
  EXPECT_EQ(pass().shadows.cascades->size, 1u);
  EXPECT_FALSE(pass().cascade_cache.maps_rendered);
}

TEST_F(OffscreenSceneUpdate, AFailedMeshBuildPutsThePreviousSampleCountBackAndChangesNothingElse) {
  // Pipelines whose builds succeed for one sample only, with the plain key and kind known.
  const vesk_gpu::RenderPipelineHandle built =
      *pass().pipelines->lit_pipeline(0, MeshKind{}, LitMode::opaque, pass().pipelines->sample_count());
  ScenePipelineBuilder one_sample = [built](const ScenePipelineDesc& desc) -> ScenePipelineResult {
    if (desc.sample_count == 1) return built;
    return std::unexpected(PipelineError{PipelineError::Kind::invalid, "no multisampled variants here"});
  };
  pass().pipelines.emplace(one_sample, 1, false);
  pass().pipelines->add_mesh_kind(MeshKind{});
  ASSERT_TRUE(pass().pipelines->ensure_material(0));
  const std::uint32_t cascade_size = pass().shadows.cascades->size;
  const auto* cube = pass().ibl.cube.get();

  const SceneSettings settings{.tier_again = 3};
  auto answer = run(renderer->apply_quality_tier(settings, {.shadow_map_size = 512, .msaa_level = 3}));
  const bool multisampled = effective_msaa_level(3, renderer->renderer().frame_renderer->configuration->sample_count_mask) != 0;
  if (!multisampled) GTEST_SKIP() << "the device has no multisampled formats";
  ASSERT_FALSE(answer);
  EXPECT_EQ(to_string(answer.error()), to_string(RenderError(GpuFault(Validation{"no multisampled variants here"}))));
  EXPECT_EQ(pass().pipelines->sample_count(), 1u);
  EXPECT_EQ(pass().shadows.cascades->size, cascade_size) << "steps 3 to 5 do not run";
  EXPECT_EQ(pass().ibl.cube.get(), cube);
}

}  // namespace offscreen_scene_update_test
