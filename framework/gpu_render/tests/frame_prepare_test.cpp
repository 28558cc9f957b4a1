#include "framework/gpu_render/frame_prepare.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/gpu/request.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/scene_fakes.h"
#include "framework/gpu_render/ui_surfaces.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::color_scene;
using vesk_render_testing::PostLog;
using vesk_render_testing::RecordingPostPort;
using vesk_render_testing::RecordingScenePort;
using vesk_render_testing::SceneLog;
using vesk_render_testing::shared_context;

// An offscreen compositor on the Null backend with the recording ports.
struct Rig {
  std::shared_ptr<SceneLog> scenes = std::make_shared<SceneLog>();
  std::shared_ptr<PostLog> posts = std::make_shared<PostLog>();
  std::optional<SurfacePresenter> presenter;

  void set_tier(QualityTier tier) {
    presenter->render_config.override_ladder = std::vector<QualityTier>{tier};
    presenter->render_config.override_step = 1;
  }
  std::expected<void, RenderError> prepare(const HostFrame& frame) {
    return frame_compositor_prepare_blocking(*presenter, frame);
  }
};

#define RIG_OR_END(rig)                                                               \
  const auto& rig##_gpu = shared_context(vesk_gpu::Backend::null);                   \
  VESK_END_TEST_WITHOUT(rig##_gpu)                                                    \
  Rig rig;                                                                            \
  {                                                                                   \
    auto made = frame_compositor_new(*rig##_gpu, 64, 64);                             \
    ASSERT_TRUE(made) << to_string(made.error());                                     \
    rig.presenter.emplace(std::move(*made));                                          \
    rig.presenter->scene_renderers = std::make_shared<RecordingScenePort>(rig.scenes); \
    rig.presenter->post_stacks = std::make_shared<RecordingPostPort>(rig.posts);       \
  }

HostFrame scene_frame() {
  HostFrame frame;
  frame.scene_images.push_back({"thumb", color_scene(1, 0, 0), 1});
  frame.scene_viewports.push_back({"flat", color_scene(0, 1, 0), {10, 0, 10, 30}});      // zero width
  frame.scene_viewports.push_back({"wide", color_scene(0, 0, 1), {0, 0, 101, 40}});      // 101 wide
  return frame;
}

TEST(FramePrepare, MakesScenesAtTheirSizesAndAppliesATierOnlyWhenItChanges) {
  RIG_OR_END(rig);
  rig.set_tier({0.5f, 1024, 1});
  const HostFrame frame = scene_frame();
  ASSERT_TRUE(rig.prepare(frame));
  // The image at 1 × 1 whatever it shows at; the viewports at the tier's scale of their extent.
  EXPECT_EQ(rig.scenes->construction_sizes, (std::vector<TargetSize>{{1, 1}, {1, 15}, {51, 20}}));
  EXPECT_EQ(rig.scenes->tier_applications, 3);  // each new scene once, none in the empty maps
  EXPECT_EQ(rig.scenes->updates, 3);
  EXPECT_EQ(rig.scenes->last_timing, false);
  EXPECT_EQ(rig.presenter->applied_tier, (QualityTier{0.5f, 1024, 1}));
  // No post block: no post path, no LUT, no side layer, but the scenes are there.
  EXPECT_FALSE(rig.presenter->ui_post);
  EXPECT_EQ(rig.posts->built, 0);
  EXPECT_FALSE(rig.presenter->parts.layers.side_layers.emissive_layer);
  EXPECT_FALSE(rig.presenter->parts.layers.side_layers.post_bypass_layer);
  EXPECT_EQ(rig.presenter->scene_targets.size(), 1u);
  EXPECT_EQ(rig.presenter->viewport_renderers.size(), 2u);

  // The same tier again: nothing applied, every scene updated, nothing constructed.
  ASSERT_TRUE(rig.prepare(frame));
  EXPECT_EQ(rig.scenes->tier_applications, 3);
  EXPECT_EQ(rig.scenes->updates, 6);
  EXPECT_EQ(rig.scenes->constructed, 3);

  // A NaN scale never equals itself: every frame applies it to every scene again.
  rig.set_tier({std::numeric_limits<float>::quiet_NaN(), 1024, 1});
  ASSERT_TRUE(rig.prepare(frame));
  ASSERT_TRUE(rig.prepare(frame));
  EXPECT_EQ(rig.scenes->tier_applications, 9);
}

TEST(FramePrepare, StopsAtTheFirstFailureAndKeepsTheTierForTheNextTry) {
  RIG_OR_END(rig);
  const HostFrame frame = scene_frame();
  rig.set_tier({1.0f, 1024, 0});
  ASSERT_TRUE(rig.prepare(frame));

  // A tier that fails to apply leaves the applied tier as it was; the next prepare tries again.
  rig.scenes->fail_tier = RenderError(Backend{"apply", "tier refused"});
  rig.set_tier({0.5f, 512, 0});
  auto failed = rig.prepare(frame);
  ASSERT_FALSE(failed);
  EXPECT_EQ(to_string(failed.error()), "render backend: tier refused");
  EXPECT_EQ(rig.presenter->applied_tier, (QualityTier{1.0f, 1024, 0}));
  ASSERT_TRUE(rig.prepare(frame));
  EXPECT_EQ(rig.presenter->applied_tier, (QualityTier{0.5f, 512, 0}));

  // An out-of-memory captured during an otherwise good prepare fails it; the flag is taken.
  rig.scenes->oom_on_update = rig.presenter->gpu->oom_flag;
  auto oom = rig.prepare(frame);
  ASSERT_FALSE(oom);
  EXPECT_EQ(to_string(oom.error()), "GPU out of memory; lower render resolution and recreate GPU resources");
  rig.scenes->oom_on_update.reset();
  EXPECT_TRUE(rig.prepare(frame));

  // A construction failure ends the prepare with its error; nothing is stored under the name.
  HostFrame more = frame;
  more.scene_images.push_back({"new", color_scene(1, 1, 1), 1});
  rig.scenes->fail_construction = RenderError(Unavailable{"no scenes today"});
  auto refused = rig.prepare(more);
  ASSERT_FALSE(refused);
  EXPECT_EQ(to_string(refused.error()), "render unavailable: no scenes today");
  EXPECT_FALSE(find_scene_target(rig.presenter->scene_targets, "new"));

  // The default port: a frame that names a scene fails, one that names none does not.
  rig.presenter->scene_renderers = nullptr;
  auto unavailable = rig.prepare(more);
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(to_string(unavailable.error()), "render unavailable: the 3D scene renderer is not part of this build");
  EXPECT_TRUE(rig.prepare(HostFrame{}));
}

TEST(FramePrepare, ARenderModeChangeIsSeenOnlyWithATierChangeAndRedrawsEverySurface) {
  RIG_OR_END(rig);
  CompositorLayers& layers = rig.presenter->parts.layers;
  rig.set_tier({1.0f, 1024, 0});
  ASSERT_TRUE(rig.prepare(HostFrame{}));
  ASSERT_EQ(layers.ui_render_mode, 1);
  for (const char* key : {"", "a/in"}) {
    layers.retained_surfaces.emplace(key, new_retained_surface(rig.presenter->gpu->device, rig.presenter->gpu->limits.device));
    layers.retained_surfaces.at(key).frame.emplace();
  }
  // The selector changes, the tier does not: unnoticed.
  rig.presenter->render_config.ui_render_selector = 0;
  ASSERT_TRUE(rig.prepare(HostFrame{}));
  EXPECT_EQ(layers.ui_render_mode, 1);
  EXPECT_TRUE(layers.retained_surfaces.at("").frame && layers.retained_surfaces.at("a/in").frame);
  // With a tier change the mode becomes 2 and every remembered frame goes.
  rig.set_tier({1.0f, 512, 0});
  ASSERT_TRUE(rig.prepare(HostFrame{}));
  EXPECT_EQ(layers.ui_render_mode, 2);
  EXPECT_FALSE(layers.retained_surfaces.at("").frame);
  EXPECT_FALSE(layers.retained_surfaces.at("a/in").frame);
}

TEST(FramePrepare, BuildsThePostPathAndTheSideLayersOnceAndRetriesAFailedBuild) {
  RIG_OR_END(rig);
  SurfacePresenter& presenter = *rig.presenter;
  CompositorLayers& layers = presenter.parts.layers;
  HostFrame frame;
  frame.post_block = PostBlock{.emissive_glow = 1};
  frame.ops.push_back(vesk_ui::PaintOp::PostBypassPush{});
  presenter.render_config.emissive_layers = true;

  // The default post stack refuses: the frame fails and nothing is kept.
  presenter.post_stacks = nullptr;
  auto unavailable = rig.prepare(frame);
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(to_string(unavailable.error()),
            "render unavailable: the post-processing stack is not part of this build");
  EXPECT_FALSE(presenter.ui_post);
  presenter.post_stacks = std::make_shared<RecordingPostPort>(rig.posts);

  // A failed build is tried again, in full, by the next prepare.
  rig.posts->fail_build = RenderError(GpuFault(OutOfMemory{}));
  ASSERT_FALSE(rig.prepare(frame));
  EXPECT_FALSE(presenter.ui_post);
  EXPECT_FALSE(layers.side_layers.emissive_layer);
  ASSERT_TRUE(rig.prepare(frame));
  EXPECT_EQ(rig.posts->built, 2);
  ASSERT_TRUE(presenter.ui_post);
  const vesk_gpu::TextureFormat intermediate = choose_post_format(presenter.gpu->adapter);
  EXPECT_EQ(presenter.ui_post->intermediate_format, intermediate);
  EXPECT_EQ(rig.posts->last_request->intermediate_format, intermediate);
  EXPECT_EQ(rig.posts->last_request->output_format, presenter.format);
  EXPECT_TRUE(presenter.ui_post->viewport.pipeline && presenter.ui_post->composite.pipelines[0]);

  // Both side layers: the emissive one in the intermediate format and active, the post-bypass one
  // in Rgba8Unorm with its mode on.
  ASSERT_TRUE(layers.side_layers.emissive_layer && layers.side_layers.post_bypass_layer);
  EXPECT_EQ(layers.side_layers.emissive_layer->format, intermediate);
  EXPECT_TRUE(layers.side_layers.emissive_layer->active);
  EXPECT_EQ(layers.side_layers.post_bypass_layer->format, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm});
  EXPECT_TRUE(layers.side_layers.post_bypass_layer->active);
  const auto* emissive = layers.side_layers.emissive_layer->instances.instances.buffer().get();
  const auto* bypass = layers.side_layers.post_bypass_layer->instances.instances.buffer().get();

  // Later frames, with the op or without it, rebuild nothing and leave both layers in place.
  ASSERT_TRUE(rig.prepare(frame));
  HostFrame plain = frame;
  plain.ops.clear();
  ASSERT_TRUE(rig.prepare(plain));
  EXPECT_EQ(rig.posts->built, 2);
  ASSERT_TRUE(layers.side_layers.emissive_layer && layers.side_layers.post_bypass_layer);
  EXPECT_EQ(layers.side_layers.emissive_layer->instances.instances.buffer().get(), emissive);
  EXPECT_EQ(layers.side_layers.post_bypass_layer->instances.instances.buffer().get(), bypass);
}

TEST(FramePrepare, ColourLutsSyncOnlyOnTheFramesWithAPostBlock) {
  RIG_OR_END(rig);
  SurfacePresenter& presenter = *rig.presenter;
  HostFrame frame;
  frame.color_luts.push_back(
      {7, std::make_shared<const std::vector<LutEntry>>(identity_color_lut_entries(2)), 2});
  ASSERT_TRUE(rig.prepare(frame));
  EXPECT_FALSE(presenter.ui_post);
  frame.post_block = PostBlock{};
  ASSERT_TRUE(rig.prepare(frame));
  ASSERT_TRUE(presenter.ui_post);
  EXPECT_EQ(presenter.ui_post->stack->luts.frame_luts.count(7), 1u);
  // No glow: no emissive layer; no op: no post-bypass layer.
  EXPECT_FALSE(presenter.parts.layers.side_layers.emissive_layer);
  EXPECT_FALSE(presenter.parts.layers.side_layers.post_bypass_layer);
  // An invalid request fails the prepare with the LUT's own error.
  frame.color_luts[0] = {7, std::make_shared<const std::vector<LutEntry>>(identity_color_lut_entries(1)), 1};
  auto invalid = rig.prepare(frame);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(to_string(invalid.error()), "render backend: color LUT size must be in 2..=128, got 1");
}

TEST(FramePrepare, SetPostBypassDropsTheRootFrameOnlyOnAChange) {
  RIG_OR_END(rig);
  CompositorLayers& layers = rig.presenter->parts.layers;
  layers.retained_surfaces.emplace("", new_retained_surface(rig.presenter->gpu->device, rig.presenter->gpu->limits.device));
  RetainedSurface& root = layers.retained_surfaces.at("");
  root.frame.emplace();
  // No layer: nothing changes, not even a stored value.
  set_post_bypass(layers, true);
  EXPECT_TRUE(root.frame);
  EXPECT_FALSE(layers.side_layers.post_bypass_layer);

  HostFrame frame;
  frame.post_block = PostBlock{};
  frame.ops.push_back(vesk_ui::PaintOp::PostBypassPush{});
  ASSERT_TRUE(rig.prepare(frame));  // builds the layer and switches it on: the root is redrawn
  ASSERT_TRUE(layers.side_layers.post_bypass_layer);
  EXPECT_FALSE(root.frame);
  root.frame.emplace();
  set_post_bypass(layers, true);  // already on
  EXPECT_TRUE(root.frame);
  SideLayer& layer = *layers.side_layers.post_bypass_layer;
  layer.has_content = layer.drawn = true;
  set_post_bypass(layers, false);
  EXPECT_FALSE(root.frame);
  EXPECT_FALSE(layer.active || layer.has_content || layer.drawn);
}

TEST(FramePrepareDeathTest, PollingAFinishedPrepareStopsTheProgram) {
  RIG_OR_END(rig);
  const HostFrame frame;
  FramePrepare prepare = frame_compositor_prepare(*rig.presenter, frame);
  std::optional<std::expected<void, RenderError>> done;
  while (!done) done = prepare.poll(vesk::Waker());
  EXPECT_DEATH(prepare.poll(vesk::Waker()), "frame prepare polled after it finished");
}

}  // namespace
