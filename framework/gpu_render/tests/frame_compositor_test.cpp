/*
 * Builds compositors on the Null backend and checks what they hold; no test here draws a frame.
 * Some tests call frame_compositor_new, which yields a complete presenter, while others drive
 * frame_compositor_build to its end with block_on and look at the bare parts. Pipelines are
 * compared by identity: the handle in a part must be the one the context's cache holds under the
 * key of the expected request. The remaining tests cover target sizing, reconfiguring, the scene
 * port, the shared device status and the pass timer.
 */
#include "framework/gpu_render/frame_compositor.h"

#include <gtest/gtest.h>

#include "framework/gpu/request.h"
#include "framework/gpu_render/device_status.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::FormatKind;
using vesk_gpu::TextureFormat;
using vesk_render_testing::rgba8;
using vesk_render_testing::shared_context;
namespace c = vesk_gpu::c;

const TextureFormat srgb{FormatKind::rgba8_unorm_srgb};
const TextureFormat bgra8{FormatKind::bgra8_unorm};

// The pipeline the cache holds for `request`'s key (its defines and variant), if any.
vesk_gpu::c::WGPURenderPipeline cached(const GpuContext& gpu, const RenderPipelineRequest& request) {
  // A miss gives null instead of failing, so a caller comparing handles must know that its own
  // side is not null.
  auto found = device_pipeline_cache(gpu)->find(render_pipeline_key(request));
  return found ? found->get() : nullptr;
}

// SHARED_NULL_OR_END(gpu) declares gpu_made and then gpu, a shared_ptr copy that gives the test
// its own reference to the context. The check has to stand before the dereference. As it expands
// to several statements, it belongs directly in a test body, not under an if without braces.
#define SHARED_NULL_OR_END(name)                                            \
  const auto& name##_made = shared_context(vesk_gpu::Backend::null);       \
  VESK_END_TEST_WITHOUT(name##_made)                                       \
  const std::shared_ptr<GpuContext> name = *name##_made;

TEST(FrameCompositor, AnOffscreenCompositorDrawsInSrgbWithItsPartsInPlace) {
  SHARED_NULL_OR_END(gpu);
  // A host size of 0 × 0 is raised to 1 × 1, both in the recorded size and in the texture itself.
  auto made = frame_compositor_new(gpu, 0, 0);
  ASSERT_TRUE(made) << to_string(made.error());
  const SurfacePresenter& presenter = *made;
  EXPECT_EQ(presenter.format, srgb);
  EXPECT_EQ(presenter.target_size, (TargetSize{1, 1}));
  const c::WGPUExtent3D extent = vesk_gpu::texture_size(presenter.target.texture);
  EXPECT_EQ(extent.width, 1u);
  EXPECT_EQ(extent.height, 1u);
  EXPECT_EQ(presenter.target_state, kTargetStateNone);

  // Two null handles would compare equal below, so this first makes sure that the viewport pass
  // and composite variant 0 have pipelines.
  ASSERT_TRUE(presenter.parts.viewport_pass.pipeline && presenter.parts.composite.pipelines[0]);
  // Its own pass does not encode (the target does), the Rgba8Unorm pass does.
  EXPECT_EQ(presenter.parts.viewport_pass.pipeline.get(), cached(*gpu, scene_viewport_request(srgb, false, {})));
  EXPECT_EQ(presenter.parts.viewport_pass_rgba8.pipeline.get(), cached(*gpu, scene_viewport_request(rgba8, true, {})));
  // The composite decodes sRGB into a straight-alpha target.
  for (std::uint32_t variant = 0; variant < 4; ++variant) {
    // The two flags after the format choose premultiplied output and sRGB decoding: false, true
    // for this opaque sRGB target, and true, false in the transparent window test.
    EXPECT_EQ(presenter.parts.composite.pipelines[variant].get(),
              cached(*gpu, ui_composite_request(variant, srgb, false, true, {})))
        << variant;
  }
  const CompositorLayers& layers = presenter.parts.layers;
  EXPECT_EQ(layers.ui_render_mode, 1);
  EXPECT_TRUE(layers.ui.replace);
  // Fatal because the next line indexes entry 2.
  ASSERT_EQ(layers.blurs.size(), 3u);
  EXPECT_EQ(layers.effects.format, layers.blurs[2].work_format());
  EXPECT_FALSE(layers.effects.pair);
  EXPECT_FALSE(layers.side_layers.emissive_layer || layers.side_layers.post_bypass_layer);
}

TEST(FrameCompositor, ATransparentWindowRequestCompositesPremultipliedWithoutDecoding) {
  SHARED_NULL_OR_END(gpu);
  auto parts = vesk_gpu::block_on(frame_compositor_build({gpu, bgra8, true}));
  ASSERT_TRUE(parts) << to_string(parts.error());
  // Unlike the sRGB target, bgra8 does not encode on write, so here the viewport pass for the
  // target's own format is the encoding one.
  EXPECT_EQ(parts->viewport_pass.pipeline.get(), cached(*gpu, scene_viewport_request(bgra8, true, {})));
  for (std::uint32_t variant = 0; variant < 4; ++variant) {
    EXPECT_EQ(parts->composite.pipelines[variant].get(),
              cached(*gpu, ui_composite_request(variant, bgra8, true, false, {})))
        << variant;
  }
}

TEST(FrameCompositor, AFailingPartEndsTheBuildWithItsError) {
  SHARED_NULL_OR_END(gpu);
  // Rgba32Float renders but does not blend without an optional feature: the viewport passes, the
  // layers and the blurs build, the blending composite (the last part) fails.
  auto parts = vesk_gpu::block_on(frame_compositor_build({gpu, TextureFormat{FormatKind::rgba32_float}, false}));
  ASSERT_FALSE(parts);
  ASSERT_TRUE(std::holds_alternative<GpuFault>(parts.error())) << to_string(parts.error());
  // The text has to name the composite; a GpuFault from an earlier part would pass the check above
  // as well.
  EXPECT_NE(to_string(parts.error()).find("ui-composite"), std::string::npos) << to_string(parts.error());
}

TEST(FrameCompositor, TheHostFrameIsScaledToTheDeviceLimit) {
  SHARED_NULL_OR_END(gpu);
  const std::uint32_t limit = gpu->limits.device.max_texture_dimension_2d;
  auto made = frame_compositor_new(gpu, limit + limit / 4, (limit + limit / 4) / 2);
  ASSERT_TRUE(made) << to_string(made.error());
  // The width is cut to the limit and the height shrinks by the same ratio. With a limit of 8192
  // the host asks for 10240 × 5120 and gets 8192 × 4096, since 5120 * 8192 / 10240 = 4096.
  // Multiplying first matters: in integers 8192 / 10240 would be 0.
  EXPECT_EQ(made->target_size, (TargetSize{limit, (limit + limit / 4) / 2 * limit / (limit + limit / 4)}));
  EXPECT_EQ(vesk_gpu::texture_size(made->target.texture).width, limit);
}

TEST(FrameCompositor, AFixedBaseTierSurvivesReconfiguring) {
  SHARED_NULL_OR_END(gpu);
  const QualityTier tier{0.5f, 256, 0};
  auto made = frame_compositor_new(gpu, 64, 32, tier, 30.0f);
  ASSERT_TRUE(made) << to_string(made.error());
  SurfacePresenter& presenter = *made;
  EXPECT_EQ(base_tier(presenter.render_config), tier);
  EXPECT_EQ(presenter.settings.target_fps, 30.0f);
  EXPECT_FALSE(presenter.settings.ladder);

  // A new compositor already starts at kTargetStateNone, so another value is planted to make the
  // reset visible.
  presenter.target_state = 3;
  frame_compositor_reconfigure(presenter);
  // The second call starts from what the first one left, which would show a tier that drifts with
  // each reconfigure.
  frame_compositor_reconfigure(presenter);
  EXPECT_EQ(base_tier(presenter.render_config), tier);
  EXPECT_EQ(presenter.render_config.step, 0u);
  EXPECT_EQ(presenter.target_state, kTargetStateNone);

  // Without a fixed tier the settings' tier decides.
  auto plain = frame_compositor_new(gpu, 64, 32);
  ASSERT_TRUE(plain);
  EXPECT_EQ(base_tier(plain->render_config), base_tier(render_config_of(1, PresenterSettings{60, false, 1})));
}

// A scene port whose build is pending for one poll, then gives one part or fails.
struct CountedPart final : OffscreenScenePart {
  // Counts constructions minus destructions across the program. Back at 0 after the built parts
  // are gone, it shows that they owned the scene part and that nothing else kept it.
  static inline int alive = 0;
  CountedPart() { ++alive; }
  ~CountedPart() override { --alive; }
};
class OnePartPort final : public OffscreenScenePort {
 public:
  explicit OnePartPort(bool fail) : fail_(fail) {}
  std::unique_ptr<OffscreenScenePartsBuild> offscreen_scene_parts_new(
      const OffscreenScenePartsRequest& request) const override {
    // A non-fatal check, because gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(request.format, srgb);
    ++calls;
    struct Build final : OffscreenScenePartsBuild {
      bool fail;
      bool polled = false;
      explicit Build(bool f) : fail(f) {}
      std::optional<std::expected<OffscreenSceneParts, RenderError>> poll(const vesk::Waker& waker) override {
        // The first poll wakes the waker before reporting that it is pending; a driver that sleeps
        // until woken would otherwise never poll again. The second poll gives the result.
        if (!polled) {
          polled = true;
          waker.wake();
          return std::nullopt;
        }
        if (fail) return std::unexpected(RenderError(Backend{"scene", "no scene renderer"}));
        OffscreenSceneParts parts;
        parts.parts.push_back(std::make_unique<CountedPart>());
        return parts;
      }
    };
    return std::make_unique<Build>(fail_);
  }
  // Mutable because the port's method is const.
  mutable int calls = 0;

 private:
  bool fail_;
};

TEST(FrameCompositor, TheScenePortBuildsItsPartsOrEndsTheBuild) {
  SHARED_NULL_OR_END(gpu);
  auto plain = vesk_gpu::block_on(frame_compositor_build({gpu, srgb, false}));
  ASSERT_TRUE(plain) << to_string(plain.error());
  EXPECT_TRUE(plain->scene_parts.parts.empty());

  auto port = std::make_shared<OnePartPort>(false);
  {
    auto parts = vesk_gpu::block_on(frame_compositor_build({gpu, srgb, false, std::nullopt, port}));
    ASSERT_TRUE(parts) << to_string(parts.error());
    // The port is asked once, although its build needs two polls: the compositor build keeps the
    // pending build and polls it again.
    EXPECT_EQ(port->calls, 1);
    EXPECT_EQ(parts->scene_parts.parts.size(), 1u);
    EXPECT_EQ(CountedPart::alive, 1);
  }
  EXPECT_EQ(CountedPart::alive, 0);

  auto failing = std::make_shared<OnePartPort>(true);
  auto failed = vesk_gpu::block_on(frame_compositor_build({gpu, srgb, false, std::nullopt, failing}));
  ASSERT_FALSE(failed);
  // Equal text shows that the port's error comes through without anything added.
  EXPECT_EQ(to_string(failed.error()), to_string(RenderError(Backend{"scene", "no scene renderer"})));
}

TEST(FrameCompositor, AnOffscreenReconfigurePublishesNoDeviceStatus) {
  SHARED_NULL_OR_END(gpu);
  {
    // The status is shared, so an earlier value is cleared first. The block releases the exclusive
    // lock before the compositor is made, so that code taking this mutex on the way cannot block
    // on it.
    const std::unique_lock lock(device_status().mutex);
    device_status().texture_compression.reset();
  }
  auto made = frame_compositor_new(gpu, 16, 16);
  ASSERT_TRUE(made) << to_string(made.error());
  EXPECT_FALSE(made->window);
  frame_compositor_reconfigure(*made, PresenterSettings{60, true, 2});
  const std::shared_lock lock(device_status().mutex);
  EXPECT_FALSE(device_status().texture_compression);
}

TEST(FrameCompositor, PassTimingKeepsATimerOnlyWhileSomethingNeedsIt) {
  SHARED_NULL_OR_END(gpu);
  auto made = frame_compositor_new(gpu, 16, 16);
  ASSERT_TRUE(made) << to_string(made.error());
  SurfacePresenter& presenter = *made;
  ASSERT_TRUE(GpuPassTimer::create(gpu->device)) << "Dawn's Null device has timestamp queries";
  EXPECT_FALSE(presenter.render_config.pass_timer);

  frame_compositor_set_gpu_pass_timing(presenter, true);
  EXPECT_TRUE(presenter.gpu_pass_timing);
  EXPECT_TRUE(presenter.render_config.pass_timer);
  // A reconfigure keeps asking for the timer.
  frame_compositor_reconfigure(presenter);
  EXPECT_TRUE(presenter.render_config.pass_timer);

  // Planted so that the clearing of old timings is visible when timing is switched off.
  presenter.render_config.last_pass_timings = PassTimings{};
  frame_compositor_set_gpu_pass_timing(presenter, false);
  EXPECT_FALSE(presenter.gpu_pass_timing);
  EXPECT_FALSE(presenter.render_config.pass_timer);
  EXPECT_FALSE(presenter.render_config.last_pass_timings);

  // With the ladder running the timer stays, timing on or off.
  frame_compositor_reconfigure(presenter, PresenterSettings{60, true, 1});
  frame_compositor_set_gpu_pass_timing(presenter, false);
  EXPECT_TRUE(presenter.render_config.pass_timer);
}

}  // namespace
