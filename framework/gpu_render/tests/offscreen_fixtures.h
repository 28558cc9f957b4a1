#pragma once
// Fixtures for the tests that draw whole frames on lavapipe: an offscreen renderer of a square
// target, built directly or as a scene view through the compositor's port. Without a context the
// test skips, and fails under CI=true.
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>

#include "framework/base/waker.h"
#include "framework/gpu/request.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/offscreen/offscreen_scene_port.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace vesk_render_testing {

// Polls a step until it answers. The steps these tests run wait only on the device, which the
// polls themselves drive, so no wake-up is needed between them.
template <class Step>
auto poll_until_done(Step& step) {
  for (;;) {
    if (auto done = step.poll(vesk::Waker())) return std::move(*done);
  }
}

// Closes the validation scope a test pushed before recording and submitting a frame: an error in
// it (a command the device refused) fails the test.
inline void expect_no_validation_error(const vesk_gpu::Device& device) {
  auto popped = vesk_gpu::block_on(device.pop_error_scope());
  EXPECT_TRUE(popped) << popped.error();
  if (popped && *popped) ADD_FAILURE() << "GPU validation error: " << (*popped)->message;
}

// The shared lavapipe context and a renderer of `Size` x `Size` texels that `make_renderer` builds
// on it; without the context the renderer is not built.
template <std::uint32_t Size>
class LavapipeTargetTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSize = Size;

  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu = *made;
    make_renderer();
  }
  virtual void make_renderer() = 0;

  std::shared_ptr<vesk_render::GpuContext> gpu;
};

// An OffscreenRenderer of `Size` x `Size` texels on the shared lavapipe context.
template <std::uint32_t Size>
class OffscreenRendererTest : public LavapipeTargetTest<Size> {
 protected:
  using LavapipeTargetTest<Size>::kSize;
  using LavapipeTargetTest<Size>::gpu;

  void make_renderer() override {
    std::expected<vesk_render::OffscreenRenderer, vesk_render::RenderError> built =
        vesk_gpu::block_on(vesk_render::offscreen_renderer_construct(gpu, {.width = kSize, .height = kSize}));
    ASSERT_TRUE(built) << vesk_render::to_string(built.error());
    renderer = std::make_unique<vesk_render::OffscreenRenderer>(std::move(*built));
  }

  vesk_render::ScenePass& pass() { return *renderer->frame_renderer->scene_pass; }

  std::unique_ptr<vesk_render::OffscreenRenderer> renderer;
};

// A scene view of `Size` x `Size` texels made through OffscreenSceneRendererPort, as the
// compositor makes one, on the shared lavapipe context.
template <std::uint32_t Size>
class OffscreenSceneViewTest : public LavapipeTargetTest<Size> {
 protected:
  using LavapipeTargetTest<Size>::kSize;
  using LavapipeTargetTest<Size>::gpu;

  void make_renderer() override {
    auto build = vesk_render::OffscreenSceneRendererPort().scene_renderer_new(gpu, kSize, kSize);
    auto done = poll_until_done(*build);
    ASSERT_TRUE(done) << vesk_render::to_string(done.error());
    renderer.reset(dynamic_cast<vesk_render::OffscreenSceneRenderer*>(done->release()));
    ASSERT_TRUE(renderer);
  }

  vesk_render::ScenePass& pass() { return *renderer->renderer().frame_renderer->scene_pass; }

  static std::expected<void, vesk_render::RenderError> run(std::unique_ptr<vesk_render::SceneStep> step) {
    return poll_until_done(*step);
  }
  std::expected<void, vesk_render::RenderError> update(std::shared_ptr<const vesk_render::scene::SceneFrame> frame) {
    return run(renderer->update_frame(vesk_render::SceneFrame{std::move(frame)}));
  }

  std::unique_ptr<vesk_render::OffscreenSceneRenderer> renderer;
};

}  // namespace vesk_render_testing
