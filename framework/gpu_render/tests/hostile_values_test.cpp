// Values a theme, an animation or a setting may hand the GPU painter that would cost without
// bound: each case runs on lavapipe in a fresh child under a time and an address-space limit, and
// must end with the held result, or the frame's error, rather than a hang or a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/base/clock.h"
#include "framework/base/diagnostics.h"
#include "framework/gpu_render/frame_compositor.h"
#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/gaussian_blur.h"
#include "framework/gpu_render/layer_composite.h"
#include "framework/gpu_render/live_render.h"
#include "framework/gpu_render/tests/live_rig.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/scene_fakes.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/gpu_render/tests/ui_frame_rig.h"
#include "framework/testing/limited_child.h"
#include "framework/ui/paint/effect_ops.h"
#include "framework/ui/paint/tests/hostile_blur_scenes.h"

namespace vesk_render {
namespace {

namespace blurs = vesk_ui_test_blurs;
using blurs::kTarget;
namespace c = vesk_gpu::c;
using vesk_render_testing::fill;
using vesk_render_testing::Texel;
using vesk_render_testing::texels_of;
using vesk_render_testing::texture_of;
using vesk_ui::PaintOp;

constexpr unsigned kSeconds = 120;
// The software Vulkan driver maps about 1 GiB of address space of its own for these cases.
constexpr std::uint64_t kAddressSpace = std::uint64_t{2} << 30;

// The device of the child, made after its limits are set.
std::shared_ptr<GpuContext> lavapipe() {
  const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  if (!made) std::cerr << "no lavapipe context: " << made.error() << '\n';
  return made ? *made : nullptr;
}

std::vector<std::uint8_t> gpu_drawn(const std::vector<PaintOp>& ops) {
  vesk_render_testing::UiFrameRig* rig = lavapipe() ? vesk_render_testing::ui_frame_rig() : nullptr;
  if (rig == nullptr) return {};
  vesk_render_testing::UiRigTarget target(*rig, kTarget.width, kTarget.height);
  return target.draw(ops);
}

std::vector<std::uint8_t> with_backdrop(float blur) { return gpu_drawn(blurs::backdrop_blurred(kTarget, blur)); }

std::vector<std::uint8_t> with_tilt_shift(float blur) { return gpu_drawn(blurs::tilt_shifted(kTarget, blur)); }

// A factor past 2^31 is held to the largest the program reads, not wrapped negative, and its gather
// finishes: an 8 x 8 region of a black and a white half gathers into one texel all but wholly the
// repeated edge texel (white), not into its first texel (black).
bool huge_factor_gathers_the_mean() {
  const std::shared_ptr<GpuContext> context = lavapipe();
  if (context == nullptr) return false;
  auto blur = vesk_gpu::block_on(gaussian_blur_new(device_pipeline_cache(*context), context->device,
                                                   context->adapter, vesk_render_testing::rgba8));
  if (!blur) return false;
  std::vector<Texel> halves;
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) halves.push_back(x < 4 ? Texel{0, 0, 0, 1} : Texel{1, 1, 1, 1});
  }
  const auto source = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, 8, 8, halves);
  const PixelRect region{0, 0, 8, 8};
  const std::uint32_t factor = (std::uint32_t{1} << 31) + 1;
  if (blur->work_size(region, factor) != std::pair<std::uint32_t, std::uint32_t>{1, 1}) return false;
  blur->ensure_work_textures(context->device, 1, 1);
  vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("factor-test");
  blur->run(context->device, encoder, vesk_gpu::create_view(source), region, factor, 1.0f);
  context->device.submit_one(encoder.finish("factor-test"));
  const auto [w, h] = blur->allocated();
  const Texel texel = texels_of(*context, blur->work()->a, vesk_gpu::to_c(blur->work_format()).value(), w, h)[0];
  std::cerr << "gathered " << texel[0] << ", " << texel[3] << '\n';
  return texel[0] > 0.99f && std::fabs(texel[3] - 1.0f) < 0.01f;
}

// A wipe whose softness is 0 and a rectangle past the right and bottom edges of the target: the
// composite records without a validation error and draws the hard-edged wipe.
bool composite_within_the_target() {
  const std::shared_ptr<GpuContext> context = lavapipe();
  if (context == nullptr) return false;
  auto composite = vesk_gpu::block_on(
      layer_composite_new(device_pipeline_cache(*context), context->device, vesk_render_testing::rgba8, false));
  if (!composite) return false;
  constexpr std::uint32_t side = 16;
  const auto black = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, side, side,
                                std::vector<Texel>(side * side, Texel{0, 0, 0, 1}));
  const auto white = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, side, side,
                                std::vector<Texel>(side * side, Texel{1, 1, 1, 1}));
  const auto target = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, side, side, {},
                                 c::texture_usage::RenderAttachment);
  const LayerSet layers{vesk_gpu::create_view(black), vesk_gpu::create_view(white), vesk_gpu::create_view(black),
                        {0, 0, side, side}, std::nullopt};
  vesk_paint::software::TransitionParams wipe;
  wipe.mode = 1;
  wipe.progress = 0.5f;
  wipe.softness = 0.0f;
  wipe.ramp_a = 1.0f;
  wipe.x1 = side, wipe.y1 = side;
  context->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("composite-test");
  const PixelRect past_the_edges[] = {{0, 0, 40, 40}};
  layer_composite_pass(*composite, context->device, encoder, vesk_gpu::create_view(target), wipe, layers,
                       past_the_edges, side, side);
  context->device.submit_one(encoder.finish("composite-test"));
  const auto scope = vesk_gpu::block_on(context->device.pop_error_scope());
  if (!scope || *scope) {
    std::cerr << "the composite failed validation: " << (scope && *scope ? (*scope)->message : "no scope") << '\n';
    return false;
  }
  const auto texels = texels_of(*context, target, c::WGPUTextureFormat::RGBA8Unorm, side, side);
  // Left of the progress the incoming (white) scene, right of it the outgoing (black) one.
  const Texel left = texels[8 * side + 2], right = texels[8 * side + side - 2];
  std::cerr << "left " << left[0] << ", right " << right[0] << '\n';
  return left[0] > 0.99f && right[0] < 0.01f && right[3] > 0.99f;
}

TEST(HostileGpuValues, EachCaseEndsBoundedWithTheHeldResult) {
  VESK_END_TEST_WITHOUT(vesk_render_testing::real_library());
  const vesk_testing::LimitedCase cases[] = {
      {"backdrop blur of radius 1e9", [] { return blurs::held_to_the_target(kTarget, with_backdrop); }},
      {"tilt-shift blur of radius 1e9", [] { return blurs::held_to_the_target(kTarget, with_tilt_shift); }},
      {"blur factor past 2^31", huge_factor_gathers_the_mean},
      {"wipe of softness 0 through a scissor past the right and bottom edges", composite_within_the_target},
  };
  vesk_testing::expect_each_within_limits(kSeconds, kAddressSpace, cases);
}

// 100 nested groups of blur 16 through the whole live frame, capture margins included (summed, 4800
// pixels a side): two frames succeed, with one warning.
bool deep_nesting_is_bounded() {
  blurs::keep_diagnostics();
  const std::shared_ptr<GpuContext> context = lavapipe();
  if (context == nullptr) return false;
  auto made = frame_compositor_new(context, kTarget.width, kTarget.height);
  if (!made) return false;
  SurfacePresenter presenter = std::move(*made);
  vesk::ManualClock clock;
  HostFrame frame;
  frame.ops = blurs::nested_blurs(kTarget, 100, 16.0f);
  for (int i = 0; i < 2; ++i) {
    if (auto prepared = frame_compositor_prepare_blocking(presenter, frame); !prepared) {
      std::cerr << "frame " << i << ": " << to_string(prepared.error()) << '\n';
      return false;
    }
    if (auto shown = present_with(presenter, frame, clock); !shown) {
      std::cerr << "frame " << i << ": " << to_string(shown.error()) << '\n';
      return false;
    }
  }
  const std::size_t warnings = blurs::depth_warnings_seen();
  std::cerr << "warnings " << warnings << '\n';
  return warnings == 1;
}

TEST(HostileGpuValues, DeeplyNestedBlurGroupsStayWithinTheirBounds) {
  VESK_END_TEST_WITHOUT(vesk_render_testing::real_library());
  VESK_EXPECT_WITHIN_LIMITS(kSeconds, kAddressSpace, deep_nesting_is_bounded());
}

// A scene renderer whose encode runs out of host memory while `throws` is above 0.
class ThrowsOnEncode final : public SceneRenderer {
 public:
  ThrowsOnEncode(std::unique_ptr<SceneRenderer> inner, std::shared_ptr<int> throws)
      : inner_(std::move(inner)), throws_(std::move(throws)) {
    sizes = inner_->sizes;
  }
  std::unique_ptr<SceneStep> apply_quality_tier(const SceneSettings& settings, const QualityTier& tier) override {
    return synced([&] { return inner_->apply_quality_tier(settings, tier); });
  }
  std::unique_ptr<SceneStep> update_frame(const SceneFrame& scene) override {
    return synced([&] { return inner_->update_frame(scene); });
  }
  std::expected<void, RenderError> encode(const SceneFrame& scene, vesk_gpu::CommandEncoder& encoder) override {
    if (*throws_ > 0) {
      --*throws_;
      throw std::bad_alloc();
    }
    return synced([&] { return inner_->encode(scene, encoder); });
  }
  void set_gpu_pass_timing(bool on) override { inner_->set_gpu_pass_timing(on); }
  std::optional<PassTimings> pass_timings() const override { return inner_->pass_timings(); }
  SceneFrameStats frame_stats() const override { return inner_->frame_stats(); }
  const vesk_gpu::TextureViewHandle& resolved_color_view() const override { return inner_->resolved_color_view(); }
  void recreate_color_target(std::uint32_t w, std::uint32_t h) override {
    synced([&] {
      inner_->recreate_color_target(w, h);
      return 0;
    });
  }
  void end_frame() override { inner_->end_frame(); }

 private:
  // The sizes are fields the presenter reads and writes: both renderers keep the same.
  template <class Call>
  std::invoke_result_t<Call> synced(Call call) {
    inner_->sizes = sizes;
    auto result = call();
    sizes = inner_->sizes;
    return result;
  }
  std::unique_ptr<SceneRenderer> inner_;
  std::shared_ptr<int> throws_;
};

class ThrowingScenePort final : public SceneRendererPort {
 public:
  ThrowingScenePort(std::shared_ptr<vesk_render_testing::SceneLog> log, std::shared_ptr<int> throws)
      : log_(std::move(log)), throws_(std::move(throws)) {}
  std::unique_ptr<SceneRendererBuild> scene_renderer_new(std::shared_ptr<GpuContext> gpu, std::uint32_t w,
                                                         std::uint32_t h) const override {
    ++log_->constructed;
    std::unique_ptr<SceneRenderer> made = std::make_unique<ThrowsOnEncode>(
        std::make_unique<vesk_render_testing::FakeSceneRenderer>(std::move(gpu), log_, w, h), throws_);
    return std::make_unique<vesk_render_testing::FakeSceneBuild>(std::move(made));
  }

 private:
  std::shared_ptr<vesk_render_testing::SceneLog> log_;
  std::shared_ptr<int> throws_;
};

// Host memory that runs out while a frame is recorded fails that frame with the out-of-memory
// error, not with an exception out of the renderer, and the next frame draws.
TEST(HostileGpuValues, RunningOutOfHostMemoryFailsTheFrameAndTheNextOneDraws) {
  LIVE_RIG_OR_END(rig, 16);
  const auto throws = std::make_shared<int>(1);
  rig.presenter->scene_renderers = std::make_shared<ThrowingScenePort>(rig.scenes, throws);
  HostFrame frame;
  frame.scene_viewports = {{"view", vesk_render_testing::color_scene(0, 1, 0), {0, 0, 16, 16}}};
  frame.ops = {fill(0, 0, 8, 16, {1, 0, 0, 1})};
  const auto failed = rig.present(frame);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), RenderError(GpuFault(OutOfMemory{})));
  EXPECT_EQ(*throws, 0);
  ASSERT_TRUE(rig.present(frame));
  EXPECT_TRUE(vesk_render_testing::pixel_near(rig.pixel(2, 8), {255, 0, 0, 255}, 2));
  EXPECT_TRUE(vesk_render_testing::pixel_near(rig.pixel(12, 8), {0, 255, 0, 255}, 2));
}

}  // namespace
}  // namespace vesk_render
