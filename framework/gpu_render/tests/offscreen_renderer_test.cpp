// The offscreen scene target's construction on the Null device with reduced device records, its
// frame renderer step (pending, failing, refused by default), the per-device shared values, the
// GPU pass timing switch and the scene renderer port.
#include "framework/gpu_render/offscreen/offscreen_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/offscreen/offscreen_scene_port.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace offscreen_renderer_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;
using vesk_gpu::FormatKind;
using vesk_gpu::TextureFormat;
using vesk_render_testing::shared_context;

// device_record lists these three in this order, and tests then reach them by index: entry 0 is
// Rgba16Float and entry 2 is Depth32Float.
constexpr TextureFormat kRgba16f{FormatKind::rgba16_float};
constexpr TextureFormat kRgba8{FormatKind::rgba8_unorm};
constexpr TextureFormat kDepth32{FormatKind::depth32_float};

// Starts with every flag on, so that a test takes away only the one capability it studies. The
// sample counts are the part that tests vary by argument, with one and four as the default.
vesk_gpu::FormatCapabilities full_caps(std::vector<std::uint32_t> samples = {1, 4}) {
  return {c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding |
              c::texture_usage::RenderAttachment,
          std::move(samples), true, true};
}

// Stands in for the limits and formats of the device when a request carries it. The defaults leave
// room for every optional feature, and a test lowers one argument to reach a limit: 512 for the
// dimension turns detail off, 0 for the storage buffers rules out a storage buffer palette.
OffscreenCapabilities device_record(std::uint32_t layers = 256, std::uint32_t dimension = 8192,
                                    std::uint32_t storage_buffers = 8) {
  OffscreenCapabilities caps;
  caps.limits.max_texture_array_layers = layers;
  caps.limits.max_texture_dimension_2d = dimension;
  caps.limits.max_storage_buffers_per_shader_stage = storage_buffers;
  // Keep the order: tests edit formats[0] and formats[2] in place, so moving an entry would
  // silently weaken a different format than the one the test means.
  caps.formats = {{kRgba16f, full_caps()}, {kRgba8, full_caps()}, {kDepth32, full_caps()}};
  return caps;
}

// A frame renderer step that stays pending for `pending` polls, then gives a renderer or `error`.
class ScriptedFrameSteps final : public FrameRendererSteps {
 public:
  // Copied into the stage together with the error when construct runs, so both must be set before
  // the first poll of the build.
  int pending = 0;
  std::optional<RenderError> error;
  // Mutable because construct is const. The test keeps its own shared pointer to the steps and
  // reads the count and the last configuration after the build has ended.
  mutable int constructs = 0;
  mutable std::optional<FrameRendererConfig> seen;

  std::unique_ptr<FrameRendererStage> construct(FrameRendererConfig config) const override {
    ++constructs;
    seen = config;
    return std::make_unique<Stage>(pending, error);
  }

 private:
  class Stage final : public FrameRendererStage {
   public:
    Stage(int pending, std::optional<RenderError> error) : pending_(pending), error_(std::move(error)) {}
    std::optional<std::expected<std::unique_ptr<FrameRenderer>, RenderError>> poll(const vesk::Waker&) override {
      // The count drops on each poll, after the comparison: with 2 the first two polls give
      // nothing and the third answers, with 0 the first poll answers.
      if (pending_-- > 0) return std::nullopt;
      if (error_) return std::unexpected(*error_);
      return std::make_unique<FrameRenderer>();
    }

   private:
    int pending_;
    std::optional<RenderError> error_;
  };
};

// Runs a construction to its end in one call. Tests that look at single polls call
// offscreen_renderer_construct themselves.
std::expected<OffscreenRenderer, RenderError> build_now(const std::shared_ptr<GpuContext>& gpu,
                                                        OffscreenRequest request) {
  // Without this, a request that names no steps would not get a scripted renderer. Steps given by
  // the test are kept, so it can read them afterwards.
  if (!request.frame_steps) request.frame_steps = std::make_shared<ScriptedFrameSteps>();
  OffscreenRendererBuild build = offscreen_renderer_construct(gpu, std::move(request));
  // The waker is empty and nothing has to wake the loop: a scripted stage counts down on each
  // poll, so the loop ends. It returns on the first answer, as one more poll would stop the
  // process.
  for (;;) {
    auto done = build.poll(vesk::Waker());
    if (done) return std::move(*done);
  }
}

// Gives null when the shared context could not be made; the macro below then ends the test before
// the pointer is used.
std::shared_ptr<GpuContext> null_context() {
  const auto& made = shared_context(vesk_gpu::Backend::null);
  return made ? *made : nullptr;
}

// A macro, as it declares the context under the caller's chosen name in the test's own scope. The
// check follows the declaration, so the lines after it can rely on a context being there.
#define OFFSCREEN_NULL_CONTEXT_OR_END(name)                                    \
  const std::shared_ptr<GpuContext> name = null_context();           \
  VESK_END_TEST_WITHOUT(shared_context(vesk_gpu::Backend::null))

TEST(OffscreenRenderer, AZeroSizedViewGetsAOneByOneTarget) {
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  // Both extents are raised to 1, and the checks cover the recorded size as well as the texture,
  // which must agree.
  auto made = build_now(gpu, {.width = 0, .height = 0, .capabilities = device_record()});
  ASSERT_TRUE(made) << to_string(made.error());
  EXPECT_EQ(made->width, 1u);
  EXPECT_EQ(made->height, 1u);
  const auto size = vesk_gpu::texture_size(made->color_target.texture);
  EXPECT_EQ(size.width, 1u);
  EXPECT_EQ(size.height, 1u);
  EXPECT_EQ(made->context, gpu);
  EXPECT_EQ(made->view_settings.bytes, (std::array<std::uint8_t, 6>{0, 1, 2, 1, 0, 1}));
}

TEST(OffscreenRenderer, AlbedoLayersFollowTheArrayLayerLimit) {
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  struct Case {
    std::uint32_t layers, allocated, capacity;
  };
  // The allocation stops at 16 layers and the capacity at 1024, and neither falls below 1. A limit
  // of 8 therefore gives 8 and 8, a limit of 2048 gives 16 and 1024, and a limit of 0 gives 1 and
  // 1.
  for (const Case& k : {Case{8, 8, 8}, Case{2048, 16, 1024}, Case{0, 1, 1}}) {
    SCOPED_TRACE(k.layers);
    auto made = build_now(gpu, {.width = 4, .height = 4, .capabilities = device_record(k.layers)});
    ASSERT_TRUE(made) << to_string(made.error());
    EXPECT_EQ(made->albedo_layers_allocated, k.allocated);
    EXPECT_EQ(made->albedo_layer_capacity, k.capacity);
    const auto size = vesk_gpu::texture_size(made->albedo_array.texture);
    EXPECT_EQ(size.width, 512u);
    EXPECT_EQ(size.depthOrArrayLayers, k.allocated);
  }
}

TEST(OffscreenRenderer, ASmallTextureLimitDisablesDetailButBindsThePlaceholder) {
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  // At a limit of 512 detail is off, yet the frame renderer is still handed a detail view. It
  // belongs to a texture one texel wide, so the binding is filled either way.
  auto small = build_now(gpu, {.width = 4, .height = 4, .capabilities = device_record(256, 512)});
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->detail.enabled);
  ASSERT_TRUE(small->frame_renderer->albedo);
  EXPECT_EQ(small->frame_renderer->albedo->detail_view.get(), small->detail_array.view.get());
  EXPECT_EQ(vesk_gpu::texture_size(small->detail_array.texture).width, 1u);
  EXPECT_EQ(small->shadow_size_limit, 512u);
  // Here 4096 is enough for detail at 1024 with all 8 layers. The shadow limit is the smaller of
  // 2048 and the device's dimension: 2048 here, 512 above.
  auto large = build_now(gpu, {.width = 4, .height = 4, .capabilities = device_record(8, 4096)});
  ASSERT_TRUE(large);
  EXPECT_TRUE(large->detail.enabled);
  EXPECT_EQ(large->detail.size, 1024u);
  EXPECT_EQ(large->detail.layers, 8u);
  EXPECT_EQ(large->shadow_size_limit, 2048u);
  // A reported dimension of 0 still leaves a shadow limit of 1, so no map is ever sized zero from
  // it.
  auto none = build_now(gpu, {.width = 4, .height = 4, .capabilities = device_record(8, 0)});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->shadow_size_limit, 1u);
}

TEST(OffscreenRenderer, AnOverrideSkipsTheFormatChoiceButRgba16FloatStillDecidesRestriction) {
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  OffscreenCapabilities caps = device_record();
  // Entry 0 is Rgba16Float in device_record, and only this local copy is changed.
  caps.formats[0].second.blendable = false;  // Rgba16Float not blendable: the choice is Rgba8Unorm
  caps.formats[0].second.filterable = false;
  auto chosen = std::make_shared<ScriptedFrameSteps>();
  auto made = build_now(gpu, {.width = 2, .height = 2, .capabilities = caps, .frame_steps = chosen});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->hdr_format, kRgba8);
  EXPECT_TRUE(chosen->seen->hdr_restricted);
  EXPECT_FALSE(chosen->seen->screen_space);
  auto overridden = std::make_shared<ScriptedFrameSteps>();
  // The override replaces the chosen format but not the restriction, which is still read from the
  // weakened Rgba16Float record. So hdr_format is Rgba16Float while hdr_restricted stays true.
  made = build_now(gpu, {.width = 2, .height = 2, .hdr_override = kRgba16f, .capabilities = caps,
                         .frame_steps = overridden});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->hdr_format, kRgba16f);
  EXPECT_TRUE(overridden->seen->hdr_restricted);
  // The counterpart: a format with all capabilities is not restricted, so the flag above comes
  // from the two cleared ones.
  EXPECT_FALSE(hdr_restricted_of(full_caps()));
}

TEST(OffscreenRenderer, SampleCountMaskNeedsBothFormats) {
  // Bit n stands for n samples and is set only when both lists hold n. Here the lists share just
  // 1, which sets no bit, so the mask is 0.
  EXPECT_EQ(sample_count_mask_of(full_caps({1, 2}), full_caps({1, 4})), 0u);
  EXPECT_EQ(sample_count_mask_of(full_caps({1, 2}), full_caps({1, 2, 4})), 1u << 2);
  // Sharing 2, 4 and 8 gives 4 + 16 + 256 = 276.
  EXPECT_EQ(sample_count_mask_of(full_caps({1, 2, 4, 8}), full_caps({1, 2, 4, 8})), (1u << 2) | (1u << 4) | (1u << 8));
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  OffscreenCapabilities caps = device_record();
  // The same rule through a whole construction: the colour format has 1 and 2, the depth format 1,
  // 2 and 4, so only bit 2 reaches the configuration.
  caps.formats[0].second.sample_counts = {1, 2};
  caps.formats[2].second.sample_counts = {1, 2, 4};
  auto steps = std::make_shared<ScriptedFrameSteps>();
  ASSERT_TRUE(build_now(gpu, {.width = 2, .height = 2, .capabilities = caps, .frame_steps = steps}));
  EXPECT_EQ(steps->seen->sample_count_mask, 1u << 2);
}

TEST(OffscreenRenderer, SkinPaletteChoice) {
  struct Case {
    SkinPaletteSource source;
    std::uint32_t storage;
    bool texture;
  };
  // Automatic takes the texture when there are no storage buffers and a buffer when there are 8.
  // The two forced choices hold whenever the device can serve them, so a texture is used even with
  // 8 buffers on offer.
  for (const Case& k : {Case{SkinPaletteSource::automatic, 0, true}, Case{SkinPaletteSource::automatic, 8, false},
                        Case{SkinPaletteSource::storage_buffer, 4, false}, Case{SkinPaletteSource::texture, 8, true}}) {
    auto chosen = skin_palette_in_texture(k.source, k.storage);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, k.texture);
  }
  // A forced storage buffer with none available is an error and does not fall back to the texture.
  auto refused = skin_palette_in_texture(SkinPaletteSource::storage_buffer, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(to_string(refused.error()),
            "render unavailable: the skin palette was forced to a storage buffer, but this device has no vertex-stage "
            "storage buffers; use SkinPaletteSource::Auto or Texture");
}

TEST(OffscreenRenderer, AForcedStorageBufferPaletteWithoutStorageBuffersEndsTheConstruction) {
  // A context of its own, because the next step changes skin_palette_source; on the shared context
  // the change would leak into other tests.
  auto made = vesk_render_testing::make_context(vesk_gpu::Backend::null);
  VESK_END_TEST_WITHOUT(made);
  (*made)->skin_palette_source = SkinPaletteSource::storage_buffer;
  auto steps = std::make_shared<ScriptedFrameSteps>();
  auto built = build_now(*made, {.width = 2, .height = 2, .capabilities = device_record(256, 8192, 0), .frame_steps = steps});
  ASSERT_FALSE(built);
  // A search that may match only at position 0, so it checks how the message begins.
  EXPECT_EQ(to_string(built.error()).rfind("render unavailable: the skin palette was forced", 0), 0u);
  // The palette is decided before the frame renderer step, so the refusal leaves no construction
  // started.
  EXPECT_EQ(steps->constructs, 0);
}

TEST(OffscreenRenderer, ConfigurationFollowsTheBackendAndCompute) {
  auto made = vesk_render_testing::make_context(vesk_gpu::Backend::null);
  VESK_END_TEST_WITHOUT(made);
  // The loop rewrites backend and compute through this reference between builds, which is why the
  // context is not the shared one. Each build must read them afresh.
  GpuContext& gpu = **made;
  struct Case {
    BackendKind backend;
    bool compute;
    std::uint32_t storage;
  };
  // The third case has compute but only 2 storage buffers, so it separates clustered from
  // screen_space. The fourth is Vulkan without compute, so screen_space and clustered go off while
  // pcss stays on.
  for (const Case& k : {Case{BackendKind::vulkan, true, 8}, Case{BackendKind::gl, false, 8},
                        Case{BackendKind::vulkan, true, 2}, Case{BackendKind::vulkan, false, 8}}) {
    // Packs the case into one number for the failure message: the backend times 100, plus 10 for
    // compute, plus the storage count.
    SCOPED_TRACE(static_cast<int>(k.backend) * 100 + k.compute * 10 + static_cast<int>(k.storage));
    gpu.backend = k.backend;
    gpu.compute = k.compute;
    auto steps = std::make_shared<ScriptedFrameSteps>();
    ASSERT_TRUE(build_now(*made, {.width = 2, .height = 2, .capabilities = device_record(256, 8192, k.storage),
                                  .frame_steps = steps}));
    const FrameRendererConfig& config = *steps->seen;
    const bool gl = k.backend == BackendKind::gl;
    EXPECT_EQ(config.check_texture_limit, gl);
    EXPECT_EQ(config.pcss, !gl);
    EXPECT_EQ(config.not_gl, !gl);
    EXPECT_EQ(config.screen_space, k.compute && !gl);
    // Clustered needs compute and at least 4 storage buffers: 8 passes, 2 does not.
    EXPECT_EQ(config.clustered, k.compute && k.storage >= 4);
    EXPECT_EQ(config.compute, k.compute);
    // The shadow sizes, the texture count and the formats from here on are the same in all four
    // cases.
    EXPECT_EQ(config.cascades, 1u);
    EXPECT_EQ(config.cascade_size, 2048u);
    EXPECT_EQ(config.local_shadows, 1u);
    EXPECT_EQ(config.local_atlas_size, 1024u);
    EXPECT_EQ(config.max_sampled_textures, 16u);
    EXPECT_EQ(config.output_format, (TextureFormat{FormatKind::rgba8_unorm_srgb}));
    EXPECT_EQ(config.depth_format, kDepth32);
    // Looked up again through the context, so a build that made a private store or cache would
    // fail here.
    EXPECT_EQ(config.pipeline_store, shared_pipeline_store(gpu));
    EXPECT_EQ(config.device_cache, shared_device_cache(gpu));
  }
}

TEST(OffscreenRenderer, ASecondViewReusesThePipelineStoreAndDeviceCache) {
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  auto first = build_now(gpu, {.width = 2, .height = 2, .capabilities = device_record()});
  // The sizes differ on purpose: the store and cache belong to the device, not to a view's size.
  auto second = build_now(gpu, {.width = 3, .height = 3, .capabilities = device_record()});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->pipeline_store, second->pipeline_store);
  EXPECT_EQ(first->device_cache, second->device_cache);
  EXPECT_EQ(first->pipeline_store, device_shared_state(*gpu));
  EXPECT_NE(first->device_cache, nullptr);
  // The scripted steps put nothing into the cache, so building views alone leaves it empty.
  EXPECT_TRUE(first->device_cache->entries.empty());
}

TEST(OffscreenRenderer, APendingFrameRendererIsAwaitedThenGetsTheAlbedoArrays) {
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  auto steps = std::make_shared<ScriptedFrameSteps>();
  // Three polls are needed in all: two that stay pending and one that answers.
  steps->pending = 2;
  OffscreenRendererBuild build =
      offscreen_renderer_construct(gpu, {.width = 8, .height = 8, .capabilities = device_record(), .frame_steps = steps});
  EXPECT_EQ(build.config(), nullptr);
  // This first poll both creates the configuration and polls the new stage once, which uses up one
  // of the two pending answers.
  EXPECT_FALSE(build.poll(vesk::Waker()));
  ASSERT_NE(build.config(), nullptr);
  EXPECT_FALSE(build.poll(vesk::Waker()));
  auto done = build.poll(vesk::Waker());
  ASSERT_TRUE(done && *done);
  // The stage is kept between polls; constructing it anew each time would restart its count.
  EXPECT_EQ(steps->constructs, 1);
  const OffscreenRenderer& made = **done;
  // The scripted stage returns a bare FrameRenderer, so the albedo binding can only have been
  // added by the build after the stage finished. Its views and samplers are the very objects that
  // the offscreen renderer holds.
  ASSERT_TRUE(made.frame_renderer && made.frame_renderer->albedo);
  EXPECT_EQ(made.frame_renderer->albedo->array_view.get(), made.albedo_array.view.get());
  EXPECT_EQ(made.frame_renderer->albedo->nearest.get(), made.albedo_nearest.get());
  EXPECT_EQ(made.frame_renderer->albedo->linear.get(), made.albedo_linear.get());
}

TEST(OffscreenRenderer, AFrameRendererFailureIsReturnedUnchangedAndTheDefaultStepRefuses) {
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  auto steps = std::make_shared<ScriptedFrameSteps>();
  steps->error = RenderError(GpuFault(Validation{"pipeline particles invalid: bad"}));
  auto failed = build_now(gpu, {.width = 2, .height = 2, .capabilities = device_record(), .frame_steps = steps});
  ASSERT_FALSE(failed);
  // The steps keep their copy of the error, so any wrapping or rewording on the way out would show
  // as a difference.
  EXPECT_EQ(failed.error(), *steps->error);
  // The base class itself, not the scripted one: it refuses on the first poll.
  OffscreenRendererBuild refused = offscreen_renderer_construct(
      gpu, {.width = 2, .height = 2, .capabilities = device_record(),
            .frame_steps = std::make_shared<FrameRendererSteps>()});
  auto done = refused.poll(vesk::Waker());
  ASSERT_TRUE(done && !*done);
  EXPECT_EQ(done->error(), RenderError(Unavailable{std::string(kFrameRendererMissing)}));
}

TEST(OffscreenRendererDeathTest, APollAfterTheEndStops) {
  // This style starts the test binary again for the child process instead of going on from a plain
  // fork, which keeps only the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  OffscreenRendererBuild build = offscreen_renderer_construct(
      gpu, {.width = 2, .height = 2, .capabilities = device_record(), .frame_steps = std::make_shared<ScriptedFrameSteps>()});
  // With no pending polls the first one finishes the build, so the next is already past the end.
  ASSERT_TRUE(build.poll(vesk::Waker()));
  EXPECT_DEATH(build.poll(vesk::Waker()), "offscreen renderer construction polled after it finished");
}

TEST(OffscreenScenePort, ANewViewReceivesTheOffscreenRendererWhoseFrameWorkIsUnavailable) {
  OFFSCREEN_NULL_CONTEXT_OR_END(gpu);
  const OffscreenSceneRendererPort port(std::make_shared<ScriptedFrameSteps>());
  // The zero width is raised to 1 and the height kept, giving 1 x 5.
  auto build = port.scene_renderer_new(gpu, 0, 5);
  std::optional<std::expected<std::unique_ptr<SceneRenderer>, RenderError>> done;
  while (!done) done = build->poll(vesk::Waker());
  ASSERT_TRUE(*done) << to_string(done->error());
  SceneRenderer& renderer = ***done;
  EXPECT_EQ(renderer.sizes.allocated, (TargetSize{1, 5}));
  EXPECT_NE(renderer.resolved_color_view().get(), nullptr);
  // Asking for a frame does not fail by itself; the step it returns carries the refusal, on its
  // first poll.
  auto step = renderer.update_frame({});
  const auto outcome = step->poll(vesk::Waker());
  ASSERT_TRUE(outcome && !*outcome);
  EXPECT_EQ(outcome->error(), RenderError(Unavailable{std::string(kSceneFramesMissing)}));
  renderer.recreate_color_target(6, 7);
  // The cast to a reference throws if the port gave another kind of scene renderer, so it also
  // checks the type.
  EXPECT_EQ(vesk_gpu::texture_size(dynamic_cast<OffscreenSceneRenderer&>(renderer).renderer().color_target.texture).width,
            6u);
  // The default port of the same build still refuses.
  auto refused = SceneRendererPort().scene_renderer_new(gpu, 1, 1)->poll(vesk::Waker());
  ASSERT_TRUE(refused && !*refused);
}

// Timing on a Null device whose timestamp feature the test switches.
struct TimestampSwitch {
  // Static, because the entry table takes a plain function that cannot carry a fixture's state.
  static inline bool present = true;
  static c::WGPUBool has_feature(c::WGPUDevice device, c::WGPUFeatureName feature) {
    if (feature == c::WGPUFeatureName::TimestampQuery) return present ? 1 : 0;
    // Other features are answered by the real Null device, so only timestamps are scripted.
    return vesk_gpu::ScriptedTable::active().real().device_has_feature(device, feature);
  }
};

class PassTimingSwitch : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    // Switched back on for each test, as the value outlives the one that cleared it.
    TimestampSwitch::present = true;
    scripted.device_has_feature = TimestampSwitch::has_feature;
  }
};

TEST_F(PassTimingSwitch, OnTwiceMakesOneTimerOffDropsItOffTwiceIsANoOp) {
  if (!set_up()) return;
  FrameRenderer frame;
  set_gpu_pass_timing(*context, frame, true);
  ASSERT_TRUE(frame.pass_timer);
  set_gpu_pass_timing(*context, frame, true);
  // Still one query set after two requests: the second finds the timer in place and keeps it.
  EXPECT_EQ(script->count("wgpuDeviceCreateQuerySet"), 1u);
  set_gpu_pass_timing(*context, frame, false);
  EXPECT_FALSE(frame.pass_timer);
  // Dropping the timer must also give its query set back.
  EXPECT_GE(script->count("wgpuQuerySetRelease"), 1u);
  set_gpu_pass_timing(*context, frame, false);
  EXPECT_FALSE(frame.pass_timer);
  EXPECT_EQ(script->count("wgpuDeviceCreateQuerySet"), 1u);
}

TEST_F(PassTimingSwitch, WithoutTimestampsOnLeavesNoTimerAndASecondOnRetries) {
  if (!set_up()) return;
  // Cleared after set_up, because script_entries sets it to true.
  TimestampSwitch::present = false;
  FrameRenderer frame;
  set_gpu_pass_timing(*context, frame, true);
  EXPECT_FALSE(frame.pass_timer);
  TimestampSwitch::present = true;
  // The failed request leaves no mark on the frame, so asking again checks the feature anew.
  set_gpu_pass_timing(*context, frame, true);
  EXPECT_TRUE(frame.pass_timer);
}

}  // namespace offscreen_renderer_test

#undef OFFSCREEN_NULL_CONTEXT_OR_END
