// The GPU read of a window's frame held to the CPU raster of the same operations on lavapipe:
// pixel-aligned opaque fills and borders, where both painters cover the same pixels.
#include "framework/app/capture/gpu_frame_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "framework/app/host_window/window_present.h"
#include "framework/app/present/gpu_present.h"
#include "framework/app/present/window_presenters.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/paint/software/software_canvas.h"

namespace vesk_app {
namespace {

using vesk_ui::PaintOp;

constexpr std::uint32_t kWidth = 48;
constexpr std::uint32_t kHeight = 32;

TEST(GpuFrameRead, TheCaptureEqualsTheCpuRasterOfTheSameOperations) {
  const auto& gpu = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(gpu);
  // The window's presenter: what the read takes from it is its device and its tier.
  auto compositor = vesk_render::frame_compositor_new(*gpu, kWidth, kHeight, vesk_render::QualityTier{}, 60);
  ASSERT_TRUE(compositor) << vesk_render::to_string(compositor.error());
  GpuSurfacePresenter presenter;
  presenter.compositor = std::move(*compositor);

  HostWindow window = new_host_window(WindowSpec{});
  SurfaceFrameState& state = window.surface_frame;
  state.frame_ops = {PaintOp::FillRect{4, 4, 20, 12, 0, {0.9F, 0.2F, 0.1F, 1}},
                     PaintOp::FillRect{26, 6, 16, 20, 0, {0.1F, 0.6F, 0.3F, 1}},
                     PaintOp::StrokeRect{6, 20, 14, 8, 0, 2, {0.2F, 0.2F, 0.8F, 1}}};
  state.background = {1, 1, 1, 1};
  state.frame_width = kWidth;
  state.frame_height = kHeight;
  window.ui_scale = 1.0F;
  SurfaceFrameReport report;
  report.width = kWidth;
  report.height = kHeight;

  vesk::ManualClock clock;
  auto pixels = read_gpu_window_frame(presenter, window, report, clock);
  ASSERT_TRUE(pixels) << pixels.error();

  auto canvas = vesk_paint::software::SoftwareCanvas::make(kWidth, kHeight);
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) canvas.pixels[i] = 255;
  canvas.draw_ops(state.frame_ops);
  ASSERT_EQ(pixels->size(), canvas.pixels.size());
  int worst = 0;
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
    worst = std::max(worst, std::abs(int((*pixels)[i]) - int(canvas.pixels[i])));
  }
  EXPECT_LE(worst, 1);
}

// A window whose UI host has an environment block draws its frames through the compositor's UI
// post path (the first such frame builds it); a window without one never builds it.
TEST(GpuHostFrame, OnlyAWindowWithAnEnvironmentBlockTakesTheUiPostPath) {
  const auto& gpu = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(gpu);
  for (const bool environment : {false, true}) {
    SCOPED_TRACE(environment);
    auto compositor = vesk_render::frame_compositor_new(*gpu, kWidth, kHeight, vesk_render::QualityTier{}, 60);
    ASSERT_TRUE(compositor) << vesk_render::to_string(compositor.error());
    GpuSurfacePresenter presenter;
    presenter.compositor = std::move(*compositor);
    HostWindow window = new_host_window(WindowSpec{});
    SurfaceFrameState& state = window.surface_frame;
    state.frame_ops = {PaintOp::FillRect{4, 4, 20, 12, 0, {0.9F, 0.2F, 0.1F, 1}}};
    state.background = {1, 1, 1, 1};
    state.frame_width = kWidth;
    state.frame_height = kHeight;
    if (environment) window.product_root.ui_host.render_environment = RenderEnvironment{};
    vesk::ManualClock clock;
    const auto drawn = draw_gpu_host_frame(presenter, window_frame_input(window, std::nullopt), clock);
    ASSERT_TRUE(drawn) << to_string(drawn.error());
    EXPECT_EQ(presenter.compositor.ui_post.has_value(), environment);
  }
}

}  // namespace
}  // namespace vesk_app
