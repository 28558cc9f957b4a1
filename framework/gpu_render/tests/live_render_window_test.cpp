// Real frames presented to a window of a private X server through Dawn's Xlib surface on
// lavapipe; what the window shows is read back through a capture compositor (an offscreen one at
// the window's size drawing the same frame), since a window's image cannot be copied from.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/gpu/request.h"
#include "framework/gpu/surface.h"
#include "framework/gpu_render/fault_capture.h"
#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/live_render.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/testing/xvfb_server.h"

// Last: Xlib's macros (None, Success, Status) would rename what the headers above declare.
#include <X11/Xlib.h>

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

// Red on the left half, blue on the right, at any size.
HostFrame halves(std::uint32_t width, std::uint32_t height) {
  HostFrame frame;
  frame.clear_color = {0, 0, 1, 1};
  frame.ops = {PaintOp::FillRect{0, 0, float(width) / 2, float(height), 0, {1, 0, 0, 1}}};
  return frame;
}

std::optional<vesk_gpu::TextureFormat> window_format(const vesk_gpu::SurfaceCapabilities& capabilities) {
  using vesk_gpu::FormatKind;
  for (FormatKind kind : {FormatKind::bgra8_unorm, FormatKind::rgba8_unorm, FormatKind::bgra8_unorm_srgb,
                          FormatKind::rgba8_unorm_srgb}) {
    const vesk_gpu::TextureFormat format{kind};
    if (std::ranges::find(capabilities.formats, *vesk_gpu::to_c(format)) != capabilities.formats.end()) return format;
  }
  return std::nullopt;
}

TEST(LiveRenderXlibWindow, PresentsFramesAndReconfiguresOnAResize) {
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  // The shared device keeps the driver loaded; the window gets a device of its own, dropped with
  // everything the driver made for the window before the display closes.
  const auto& shared = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(shared);
  auto made = vesk_render_testing::make_context(vesk_gpu::Backend::vulkan);
  ASSERT_TRUE(made) << made.error();
  std::shared_ptr<GpuContext> gpu = std::move(*made);  // the only holder, dropped before the display closes
  Display* display = XOpenDisplay((*xvfb)->display().c_str());
  ASSERT_NE(display, nullptr);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 48, 32, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  {
    auto surface = vesk_gpu::Surface::create_xlib(gpu->instance, display, window, "window");
    ASSERT_TRUE(surface) << surface.error();
    auto capabilities = surface->capabilities(gpu->adapter);
    ASSERT_TRUE(capabilities) << capabilities.error();
    const auto format = window_format(*capabilities);
    ASSERT_TRUE(format) << "no 8-bit RGBA or BGRA format among " << capabilities->formats.size();
    auto parts = vesk_gpu::block_on(frame_compositor_build({gpu, *format, false}));
    ASSERT_TRUE(parts) << to_string(parts.error());
    const vesk_gpu::SurfaceConfiguration configuration{*vesk_gpu::to_c(*format),
                                                       vesk_gpu::c::texture_usage::RenderAttachment,
                                                       48,
                                                       32,
                                                       capabilities->alpha_modes.front(),
                                                       vesk_gpu::c::WGPUPresentMode::Fifo};
    // Never configured yet: the first frame configures the surface before its acquire.
    SurfacePresenter presenter = surface_presenter_assemble(
        gpu, *format, std::move(*parts), {48, 32}, WindowSurfaceTarget{*std::move(surface), configuration, {0, 0}},
        PresenterSettings{60, false, 1});
    vesk::ManualClock clock;
    const auto present = [&](const HostFrame& frame) {
      EXPECT_TRUE(frame_compositor_prepare_blocking(presenter, frame));
      return present_with(presenter, frame, clock);
    };
    for (const TargetSize size : {TargetSize{48, 32}, TargetSize{48, 32}, TargetSize{64, 40}}) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
      if (size != presenter.target_size) {
        XResizeWindow(display, window, size.width, size.height);
        XSync(display, False);
        presenter.target_size = size;
      }
      const auto status = present(halves(size.width, size.height));
      ASSERT_TRUE(status) << to_string(status.error());
      EXPECT_EQ(*status, PresentStatus::presented);
      EXPECT_EQ(presenter.window->configured_size, size);
      EXPECT_EQ(presenter.window->configuration.width, size.width);
    }
    EXPECT_EQ(presenter.frames_presented, 3u);
    ASSERT_TRUE(take_gpu_faults(*gpu, true));

    // The capture of the window: the same frame at its size, read back.
    auto capture = frame_compositor_new(gpu, 64, 40, QualityTier{}, 60);
    ASSERT_TRUE(capture) << to_string(capture.error());
    const HostFrame frame = halves(64, 40);
    ASSERT_TRUE(frame_compositor_prepare_blocking(*capture, frame));
    const auto status = present_with(*capture, frame, clock);
    ASSERT_TRUE(status) << to_string(status.error());
    const auto texels = vesk_render_testing::texels_of(*gpu, capture->target.texture,
                                                       vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, 64, 40);
    EXPECT_EQ(texels[20 * 64 + 8], (vesk_render_testing::Texel{1, 0, 0, 1}));
    EXPECT_EQ(texels[20 * 64 + 56], (vesk_render_testing::Texel{0, 0, 1, 1}));
    presenter.window->surface.unconfigure();
  }
  gpu.reset();
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
