// A wall in front of a row of boxes, drawn through the whole frame encode on lavapipe with GPU
// occlusion culling and without it: the second culled frame (the first that trusts a pyramid)
// must look exactly like the unculled one, while its counters show the hidden boxes were culled.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/frame_renderer/encode.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::Texel;

constexpr std::uint32_t kWallSize = 64;

struct WallRenderer {
  std::unique_ptr<OffscreenRenderer> renderer;
  TransientPool pool;
  ScenePass& pass() { return *renderer->frame_renderer->scene_pass; }
};

class OcclusionWall : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu = *made;
  }

  std::unique_ptr<WallRenderer> make_renderer() {
    std::expected<OffscreenRenderer, RenderError> built =
        vesk_gpu::block_on(offscreen_renderer_construct(gpu, {.width = kWallSize, .height = kWallSize}));
    EXPECT_TRUE(built) << (built ? "" : to_string(built.error()));
    if (!built) return nullptr;
    auto out = std::make_unique<WallRenderer>();
    out->renderer = std::make_unique<OffscreenRenderer>(std::move(*built));
    ScenePass& pass = out->pass();
    pass.mesh_keys[kCube] = pass.meshes->primitives.at(1);
    return out;
  }

  // The wall (z = 3) hides five small boxes (z = -1); one box shows above it; two translucent
  // boxes stand before it. The unit cube
  // stands on its base, so each box is lowered by half its height to centre it.
  static scene::FrameDrawList wall_list(bool culling) {
    scene::FrameDrawList list;
    list.camera.eye = {0.0f, 0.0f, 8.0f};
    list.camera.target = {0.0f, 0.0f, 0.0f};
    list.camera.aspect = 1.0f;
    list.camera_extra = {0.0f, 0.0f, 0.0f, 1.0f};
    list.gpu_culling = culling ? 1 : 0;
    const auto box = [&list](vesk_math::Vec3 at, vesk_math::Vec3 scale, vesk_math::LinearRgba tint) {
      scene::Instance instance;
      instance.mesh = kCube;
      instance.transform.translation = at;
      instance.transform.scale = scale;
      instance.tint = tint;
      list.instances.push_back(instance);
    };
    box({0.0f, -1.5f, 3.0f}, {4.0f, 3.0f, 0.2f}, {0.8f, 0.8f, 0.8f, 1.0f});
    for (const float x : {-1.5f, -0.75f, 0.0f, 0.75f, 1.5f}) box({x, -0.25f, -1.0f}, {0.5f, 0.5f, 0.5f}, {1, 0, 0, 1});
    box({0.0f, 3.5f, -1.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.0f, 1.0f});
    // Two overlapping half-transparent boxes before the wall: their blend shows the draw order,
    // which the culling ranks on the GPU and the CPU lists sort.
    box({0.6f, -0.3f, 5.5f}, {0.6f, 0.6f, 0.6f}, {0.0f, 0.0f, 1.0f, 0.5f});
    box({0.8f, -0.2f, 5.0f}, {0.6f, 0.6f, 0.6f}, {1.0f, 1.0f, 0.0f, 0.5f});
    return list;
  }

  std::vector<Texel> encode(WallRenderer& wall, const scene::FrameDrawList& list) {
    const FrameEncodeContext context{.camera = list.camera,
                                     .aspect = 1.0f,
                                     .list = list,
                                     .render_width = kWallSize,
                                     .render_height = kWallSize,
                                     .target_width = kWallSize,
                                     .target_height = kWallSize};
    gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("occlusion-wall");
    auto outcome = frame_encode(*wall.renderer->frame_renderer, *gpu, encoder, context,
                                wall.renderer->color_target.view, wall.pool);
    EXPECT_TRUE(outcome) << (outcome ? "" : to_string(outcome.error()));
    gpu->device.submit_one(encoder.finish("occlusion-wall"));
    auto popped = vesk_gpu::block_on(gpu->device.pop_error_scope());
    EXPECT_TRUE(popped && !*popped) << (popped && *popped ? (*popped)->message : "");
    return vesk_render_testing::texels_of(*gpu, wall.renderer->color_target.texture,
                                          vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kWallSize, kWallSize);
  }

  // Maps the counters this frame copied and waits for them.
  std::optional<CullStats> counters(WallRenderer& wall) {
    OcclusionCounterPool& pool = *wall.pass().culling->occlusion.counters;
    start_counter_readbacks(pool);
    const auto busy = [&pool] {
      std::lock_guard lock(pool.mutex);
      for (const OcclusionCounterSlot& slot : pool.slots) {
        if (slot.in_use->load(std::memory_order_acquire) != 0) return true;
      }
      return false;
    };
    while (busy()) {
      if (!device_poll(*gpu)) return std::nullopt;
    }
    std::lock_guard lock(pool.stats->mutex);
    return pool.stats->stats;
  }

  static constexpr AssetLease kCube{100, 1};
  std::shared_ptr<GpuContext> gpu;
};

TEST_F(OcclusionWall, TheSecondCulledFrameEqualsTheUnculledFrameWithFewerFirstPhaseDraws) {
  // Without anti-aliasing the prepass writes depth only; temporal anti-aliasing adds the motion
  // target, whose culled draws bind the compacted previous models. Turning the first instance off
  // (as a device without it has it) makes every batch bind its own rows and draw alone.
  struct Row {
    std::uint8_t anti_aliasing;
    bool first_instance;
  };
  for (const Row row : {Row{0, true}, Row{2, true}, Row{0, false}}) {
    const std::uint8_t anti_aliasing = row.anti_aliasing;
    SCOPED_TRACE(testing::Message() << "anti-aliasing " << int{anti_aliasing} << ", first instance "
                                    << row.first_instance);
    std::unique_ptr<WallRenderer> culled = make_renderer();
    std::unique_ptr<WallRenderer> plain = make_renderer();
    ASSERT_TRUE(culled && plain);
    ScenePass& pass = culled->pass();
    if (!pass.culling || !pass.screen_space || !pass.screen_space->pyramid) {
      GTEST_SKIP() << "the device has no GPU culling";
    }
    if (!row.first_instance) pass.culling->first_instance = false;
    scene::FrameDrawList on = wall_list(true);
    scene::FrameDrawList off = wall_list(false);
    on.camera.view.anti_aliasing = off.camera.view.anti_aliasing = anti_aliasing;
    encode(*culled, on);
    EXPECT_TRUE(pass.frame_lists.gpu_culling);
    EXPECT_EQ(pass.culling_frame.occlusion.setup.candidate_count, 9u);
    EXPECT_EQ(pass.culling_frame.occlusion.setup.sorted[1].end_candidate -
                  pass.culling_frame.occlusion.setup.sorted[1].first_candidate,
              2u);
    const std::optional<CullStats> first_counts = counters(*culled);
    ASSERT_TRUE(first_counts && first_counts->passed_along == 9u);
    // Nothing to trust in the first frame: every opaque box inside the frustum is drawn by phase 1.
    EXPECT_EQ(first_counts->phase1_instances, 7u);

    encode(*plain, off);
    EXPECT_FALSE(plain->pass().frame_lists.gpu_culling);
    const std::vector<Texel> second = encode(*culled, on);
    const std::vector<Texel> unculled = encode(*plain, off);
    const std::optional<CullStats> counts = counters(*culled);
    ASSERT_TRUE(counts);
    EXPECT_LT(counts->phase1_instances, 7u) << "the pyramid of frame one hides the boxes behind the wall";
    EXPECT_EQ(counts->phase1_instances + counts->phase2_instances, 2u)
        << "the wall and the box above it; phase 1 " << counts->phase1_instances;
    EXPECT_EQ(second, unculled);
    EXPECT_NE(pass.bundles.entry(anti_aliasing != 0 ? "prepass-motion-late" : "prepass-late"), nullptr);
    // The scene shows: the wall's grey at the centre, the green box above it.
    const Texel& centre = second[(kWallSize / 2) * kWallSize + kWallSize / 2];
    EXPECT_GT(centre[0], 0.1f);
    EXPECT_NEAR(centre[0], centre[1], 0.02f) << "grey, not a red box";
    const Texel& glass = second[(kWallSize / 2) * kWallSize + 48];
    EXPECT_GT(std::abs(glass[2] - centre[2]) + std::abs(glass[0] - centre[0]), 0.1f) << "the translucent boxes";
    const Texel& above = second[9 * kWallSize + kWallSize / 2];
    EXPECT_GT(above[1], above[0] + 0.1f) << "the green box";
  }
}

// One reduction of a 5 x 3 level into 2 x 1: the last destination texel folds in the odd column
// and row, so it reads columns 2, 3, 4 and rows 0, 1, 2; the first reads columns 0, 1.
TEST_F(OcclusionWall, AnOddLevelFoldsItsLastColumnAndRowIntoTheLastTexel) {
  std::unique_ptr<WallRenderer> wall = make_renderer();
  ASSERT_TRUE(wall);
  ScenePass& pass = wall->pass();
  if (!pass.screen_space || !pass.screen_space->pyramid) GTEST_SKIP() << "no depth pyramid on this device";
  const DepthPyramidObjects& objects = *pass.screen_space->pyramid;
  namespace c = vesk_gpu::c;
  // Nearest 1 and farthest 0 everywhere but the texels each case marks.
  struct Mark {
    std::uint32_t x, y;
    float nearest, farthest;
  };
  const Mark marks[] = {{2, 0, 0.25f, 0.0f}, {4, 2, 1.0f, 0.75f}, {1, 2, 0.5f, 0.5f}};
  std::vector<float> source(5 * 3 * 2);
  for (std::size_t i = 0; i < 15; ++i) source[i * 2] = 1.0f;
  for (const Mark& m : marks) {
    source[(m.y * 5 + m.x) * 2] = m.nearest;
    source[(m.y * 5 + m.x) * 2 + 1] = m.farthest;
  }
  const auto level = gpu->device.create_texture({.label = "pyramid-level",
                                                 .usage = c::texture_usage::TextureBinding | c::texture_usage::CopyDst,
                                                 .width = 5,
                                                 .height = 3,
                                                 .format = c::WGPUTextureFormat::RG32Float});
  gpu->device.write_texture(level, std::as_bytes(std::span(source)), 5 * 8, 5, 3);
  const auto next = gpu->device.create_texture(
      {.label = "pyramid-next",
       .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
       .width = 2,
       .height = 1,
       .format = c::WGPUTextureFormat::RG32Float});
  const vesk_gpu::BindEntry entries[] = {{0, objects.depth_stand_in_view}, {1, vesk_gpu::create_view(level)}};
  const auto group = create_bind_group_from_entries(gpu->device, "hiz-build", objects.layout.handle, entries);
  vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("pyramid-fold");
  {
    const vesk_gpu::ColorAttachment colours[] = {{.view = vesk_gpu::create_view(next)}};
    vesk_gpu::RenderPass rp = begin_render_pass_labelled(encoder, "hiz", colours, std::nullopt);
    rp.set_pipeline(objects.reduce);
    rp.set_bind_group(0, group);
    rp.draw(3);
  }
  gpu->device.submit_one(encoder.finish("pyramid-fold"));
  auto pending = gpu_readback_copy(*gpu, {.texture = next, .layers = 1, .width = 2, .height = 1, .bytes_per_texel = 8});
  ASSERT_TRUE(pending);
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  ASSERT_TRUE(bytes && bytes->size() >= 16);
  std::array<float, 4> texels{};
  std::memcpy(texels.data(), bytes->data(), 16);
  // Texel 0 covers columns 0-1, rows 0-1 (plus row 2: the odd row folds into every last row).
  EXPECT_EQ(texels[0], 0.5f) << "texel 0 nearest: (1, 2) in the folded row";
  EXPECT_EQ(texels[1], 0.5f) << "texel 0 farthest";
  EXPECT_EQ(texels[2], 0.25f) << "texel 1 nearest: column 2";
  EXPECT_EQ(texels[3], 0.75f) << "texel 1 farthest: column 4, row 2";
}

}  // namespace
