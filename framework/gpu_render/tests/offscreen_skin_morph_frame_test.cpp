// Deformed meshes through a scene view's whole frame on lavapipe: uploaded through the port, posed
// on the GPU, drawn and read back from "off-color". A skinned cube follows its palette matrix or
// its baked clip's frame, a morphing cube follows its target by its weight, and a four-sample frame
// draws its cube. Every frame runs inside a validation scope: a refused command fails the test.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/gpu_render/frame_renderer/quality_application.h"
#include "framework/gpu_render/joint_palette/baked_skins.h"
#include "framework/gpu_render/offscreen/offscreen_scene_port.h"
#include "framework/gpu_render/scene_pass/reserved_primitives.h"
#include "framework/gpu_render/tests/offscreen_fixtures.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace offscreen_skin_morph_frame_test {

using namespace vesk_render;
using vesk_render_testing::Texel;

const AssetLease kCube{5, 1};
const AssetLease kSkinnedCube{6, 1};
const AssetLease kRed{7, 1};
// Names the baked set both when a test registers it and when a draw refers to it; the two must
// match.
constexpr IdPair kBakedSet{3, 1};

// Element (3, 1) is the vertical translation, so the matrix moves the cube without turning or
// scaling it.
vesk_math::Mat4 lifted(float y) {
  vesk_math::Mat4 m = vesk_math::Mat4::identity();
  m.at(3, 1) = y;
  return m;
}

// A red material and a camera looking at the origin, where the cube lies.
std::shared_ptr<scene::SceneFrame> red_frame() {
  auto frame = std::make_shared<scene::SceneFrame>();
  auto material = std::make_shared<material::Material>();
  material->base_color = {1.0f, 0.0f, 0.0f, 1.0f};
  frame->materials.push_back({kRed, material});
  frame->draws.camera.eye = {0.0f, 1.5f, 3.0f};
  return frame;
}

class OffscreenSkinMorphFrame : public vesk_render_testing::OffscreenSceneViewTest<32> {
 protected:
  // The frame's upload and encode, submitted inside a validation scope; "off-color"'s centre.
  Texel draw_centre(const std::shared_ptr<const scene::SceneFrame>& frame) {
    // Opened before the update, so refused uploads are caught as well as refused draws. It is
    // closed only after the submit, by expect_no_validation_error.
    gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    auto updated = run(renderer->update_frame(SceneFrame{frame}));
    // EXPECT and not ASSERT, because an ASSERT returns without a value and this method has to
    // return a texel.
    EXPECT_TRUE(updated) << to_string(updated.error());
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("skin-morph-frame-test");
    auto encoded = renderer->encode(SceneFrame{frame}, encoder);
    EXPECT_TRUE(encoded) << to_string(encoded.error());
    gpu->device.submit_one(encoder.finish("skin-morph-frame-test"));
    vesk_render_testing::expect_no_validation_error(gpu->device);
    const std::vector<Texel> texels = vesk_render_testing::texels_of(
        *gpu, renderer->renderer().color_target.texture, vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize);
    // The texels lie row by row: for a kSize of 32 the index is 16 * 32 + 16 = 528.
    return texels[(kSize / 2) * kSize + kSize / 2];
  }

  // Tests the hue and not an exact shade, as lighting changes the brightness. For instance (0.5,
  // 0.05, 0.05) passes, since 0.5 is above 0.4, while an even grey fails.
  static bool red(const Texel& texel) { return texel[0] > 0.1f && texel[0] > 4 * (texel[1] + texel[2]); }
};

// The unit cube bound to joint 0 alone, drawn once: by the palette matrix given, or by frame 0 of
// the baked set's only clip.
std::shared_ptr<scene::SceneFrame> skinned_cube_frame(std::optional<vesk_math::Mat4> palette) {
  auto frame = red_frame();
  auto skinned = std::make_shared<skinned_mesh::SkinnedMeshGpuData>();
  skinned->mesh = reserved_primitive_geometry(1);
  skinned->joints.assign(skinned->mesh.vertices.size(), {0, 0, 0, 0});
  // Full weight on joint 0 and an identity inverse bind matrix leave the pose matrix as the only
  // thing that moves the vertices.
  skinned->weights.assign(skinned->mesh.vertices.size(), {1.0f, 0.0f, 0.0f, 0.0f});
  skinned->inverse_bind_matrices = {vesk_math::Mat4::identity()};
  frame->skinned_meshes.push_back({kSkinnedCube, skinned});
  scene::SkinnedDraw draw;
  draw.instance.mesh = kSkinnedCube;
  draw.instance.material = kRed;
  if (palette) {
    // The palette matrix is stored in the frame's draws along with the draw itself. A baked draw
    // brings no matrix, so it is pushed directly and only names its set.
    frame->draws.push_skinned(draw, std::array{*palette});
  } else {
    draw.pose = scene::SkinPose::baked;
    // The set must be registered with the pass before this frame is drawn.
    draw.baked_set = {kBakedSet.first, kBakedSet.second};
    frame->draws.skinned.push_back(draw);
  }
  return frame;
}

TEST_F(OffscreenSkinMorphFrame, ASkinnedCubeFollowsItsPaletteMatrixOrItsBakedFrame) {
  struct Case {
    const char* name;
    std::optional<vesk_math::Mat4> palette;  // none: the baked set's frame
    vesk_math::Mat4 baked_frame;
    bool at_centre;
  };
  const Case cases[] = {
      {"palette in place", vesk_math::Mat4::identity(), {}, true},
      {"palette lifted out of view", lifted(10.0f), {}, false},
      {"baked frame in place", std::nullopt, vesk_math::Mat4::identity(), true},
      {"baked frame lifted out of view", std::nullopt, lifted(10.0f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.palette) {
      // Both baked cases use the same key, so the second registration has to take the place of the
      // first; otherwise the lifted cube would still show at the centre.
      ASSERT_TRUE(register_baked_set(pass().baked_skins, kBakedSet,
                                     BakedSetFrames{{BakedClip{}}, 1, std::span(&c.baked_frame, 1)}));
    }
    const Texel centre = draw_centre(skinned_cube_frame(c.palette));
    EXPECT_EQ(red(centre), c.at_centre) << centre[0] << " " << centre[1] << " " << centre[2];
  }
  // A draw skipped for want of its set would also leave the centre empty and pass for a lifted
  // cube. This count rules that out.
  EXPECT_EQ(pass().frame_lists.counters.missing_baked, 0u);
}

TEST_F(OffscreenSkinMorphFrame, AMorphTargetMovesTheCubeByItsWeight) {
  // The closing 0 checks that the cube comes back, so that a pose left over from the frame before
  // would be noticed.
  for (const float weight : {0.0f, 1.0f, 0.0f}) {
    SCOPED_TRACE(weight);
    auto frame = red_frame();
    frame->meshes.push_back({kCube, std::make_shared<mesh::MeshGpuData>(reserved_primitive_geometry(1))});
    auto set = std::make_shared<scene::MorphTargetSet>();
    // One equal offset for each vertex, so the cube moves as a whole by 10 times the weight: 0
    // keeps it at the centre, 1 takes it out of view.
    set->targets.push_back({.positions = std::vector<std::array<float, 3>>(frame->meshes[0].asset->vertices.size(),
                                                                           {0.0f, 10.0f, 0.0f}),
                            .normals = {},
                            .tangents = {}});
    frame->morph_sets.push_back({kCube, set});
    scene::Instance cube;
    cube.mesh = kCube;
    cube.material = kRed;
    // The weights go into this frame's own draws, and the instance keeps the returned reference to
    // them, so both must belong to the same frame.
    cube.morph = frame->draws.push_morph_weights(std::array{weight});
    frame->draws.instances.push_back(cube);
    const Texel centre = draw_centre(frame);
    EXPECT_EQ(red(centre), weight == 0.0f) << centre[0] << " " << centre[1] << " " << centre[2];
  }
}

TEST_F(OffscreenSkinMorphFrame, AFourSampleFrameDrawsItsCube) {
  const std::uint32_t mask = renderer->renderer().frame_renderer->configuration->sample_count_mask;
  // Level 2 means four samples. The effective level is compared because the device's mask can
  // lower it, and then there is nothing to test.
  if (effective_msaa_level(2, mask) != 2) GTEST_SKIP() << "the device has no four-sample formats";
  // Applied before the frame is drawn, because it switches the pass's pipelines to the new sample
  // count.
  ASSERT_TRUE(run(renderer->apply_quality_tier(SceneSettings{.scene_level = 2, .tier = 1},
                                               QualityTier{.render_scale = 1.0f, .shadow_map_size = 512, .msaa_level = 2})));
  ASSERT_EQ(pass().pipelines->sample_count(), 4u);
  auto frame = red_frame();
  frame->meshes.push_back({kCube, std::make_shared<mesh::MeshGpuData>(reserved_primitive_geometry(1))});
  scene::Instance cube;
  cube.mesh = kCube;
  cube.material = kRed;
  frame->draws.instances.push_back(cube);
  // The same single-sample colour target is read as in the other tests, so a red centre also shows
  // that the four samples were resolved into it.
  const Texel centre = draw_centre(frame);
  EXPECT_TRUE(red(centre)) << centre[0] << " " << centre[1] << " " << centre[2];
}

}  // namespace offscreen_skin_morph_frame_test
