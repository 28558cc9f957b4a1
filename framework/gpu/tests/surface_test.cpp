#include "framework/gpu/surface.h"

#include <gtest/gtest.h>

#include <optional>

#include "framework/gpu/tests/gpu_fixture.h"
#include "framework/testing/xvfb_server.h"

// Last: Xlib's macros (None, Success, Status) would rename what the headers above declare.
#include <X11/Xlib.h>

namespace {

using namespace vesk_gpu;

// Configure, acquire, clear and present one frame into a window of a private X server.
TEST(GpuSurface, PresentsOneFrameToAnXlibWindow) {
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  // The shared device keeps the driver loaded; the surface gets a device of its own, dropped with
  // everything the driver made for the window before the display closes.
  const auto& shared = vesk_gpu_testing::shared_gpu(Backend::vulkan);
  VESK_END_TEST_WITHOUT(shared);
  auto gpu = std::make_optional(vesk_gpu_testing::make_gpu(Backend::vulkan));
  ASSERT_TRUE(*gpu) << gpu->error();
  Display* display = XOpenDisplay((*xvfb)->display().c_str());
  ASSERT_NE(display, nullptr);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  {
    auto surface = Surface::create_xlib((*gpu)->instance, display, window, "probe");
    ASSERT_TRUE(surface) << surface.error();
    auto capabilities = surface->capabilities((*gpu)->adapter);
    ASSERT_TRUE(capabilities) << capabilities.error();
    ASSERT_FALSE(capabilities->formats.empty());
    ASSERT_FALSE(capabilities->present_modes.empty());
    ASSERT_FALSE(capabilities->alpha_modes.empty());
    SurfaceConfiguration configuration{capabilities->formats.front(), c::texture_usage::RenderAttachment, 64, 64,
                                       capabilities->alpha_modes.front(), c::WGPUPresentMode::Fifo};
    (*gpu)->device.push_error_scope(ErrorFilter::validation);
    surface->configure((*gpu)->device, configuration);
    SurfaceFrame frame = surface->current_texture();
    ASSERT_TRUE(frame.status == SurfaceStatus::success_optimal || frame.status == SurfaceStatus::success_suboptimal);
    ASSERT_TRUE(frame.texture);
    auto encoder = (*gpu)->device.create_command_encoder("probe frame");
    { RenderPass pass = encoder.begin_render_pass("probe frame", create_view(frame.texture), {0, 0.5, 1, 1}); }
    (*gpu)->device.submit_one(encoder.finish("probe frame"));
    surface->present();
    EXPECT_EQ(vesk_gpu_testing::popped_error((*gpu)->device), "");
    surface->unconfigure();
  }
  gpu.reset();
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
