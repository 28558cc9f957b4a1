/*
 * Checks the choices made when a window surface is configured: format, present mode, alpha mode
 * and size. The lists are written by hand and need no device or window; their order matters,
 * because the first entry is taken when no preferred value is found.
 */
#include "framework/app/present/window_surface_choice.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/compositor_targets.h"

#include <vector>

namespace vesk_app {
namespace {

using vesk_gpu::c::WGPUCompositeAlphaMode;
using vesk_gpu::c::WGPUPresentMode;
using vesk_gpu::c::WGPUTextureFormat;

TEST(WindowSurfaceChoice, FormatPrefersTheFirstSrgbFormat) {
  const std::vector<WGPUTextureFormat> with_srgb{WGPUTextureFormat::BGRA8Unorm, WGPUTextureFormat::BGRA8UnormSrgb};
  const std::vector<WGPUTextureFormat> without{WGPUTextureFormat::RGBA8Unorm, WGPUTextureFormat::BGRA8Unorm};
  EXPECT_EQ(choose_surface_format(with_srgb), WGPUTextureFormat::BGRA8UnormSrgb);
  EXPECT_EQ(choose_surface_format(without), WGPUTextureFormat::RGBA8Unorm);
  EXPECT_EQ(choose_surface_format({}), std::nullopt);
}

TEST(WindowSurfaceChoice, PresentModeByFlagAndWhatTheSurfaceOffers) {
  struct Case {
    bool flag;
    std::vector<WGPUPresentMode> modes;
    WGPUPresentMode configured;
  };
  const Case cases[] = {
      {true, {WGPUPresentMode::Fifo, WGPUPresentMode::Immediate}, WGPUPresentMode::Fifo},
      // The automatic modes match nothing a surface reports: its first mode is taken.
      {false, {WGPUPresentMode::Fifo, WGPUPresentMode::Immediate}, WGPUPresentMode::Fifo},
      {false, {WGPUPresentMode::Immediate, WGPUPresentMode::Fifo}, WGPUPresentMode::Immediate},
      {true, {WGPUPresentMode::Mailbox, WGPUPresentMode::Immediate}, WGPUPresentMode::Immediate},
      {true, {WGPUPresentMode::Mailbox}, WGPUPresentMode::Mailbox},
      // None reported: automatic with vsync, configured as FIFO.
      {true, {}, WGPUPresentMode::Fifo},
      {false, {}, WGPUPresentMode::Fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.flag << " with " << c.modes.size() << " modes");
    // Goes through both steps, the choice and the mode it is configured as, so an automatic choice
    // is seen here only as the mode it becomes.
    EXPECT_EQ(configured_present_mode(choose_present_mode(c.flag, c.modes)), c.configured);
  }
  // Compares the choice itself, since `fifo` and `auto_vsync` are both configured as FIFO and the
  // table cannot tell them apart.
  EXPECT_EQ(choose_present_mode(false, {}), PresentModeChoice::auto_vsync);
}

TEST(WindowSurfaceChoice, AlphaModePrefersPremultiplied) {
  const std::vector<WGPUCompositeAlphaMode> opaque_post{WGPUCompositeAlphaMode::Opaque,
                                                        WGPUCompositeAlphaMode::Unpremultiplied};
  const std::vector<WGPUCompositeAlphaMode> opaque_pre{WGPUCompositeAlphaMode::Opaque,
                                                       WGPUCompositeAlphaMode::Premultiplied};
  // Neither entry is premultiplied, so the first is taken.
  EXPECT_EQ(choose_alpha_mode(opaque_post), WGPUCompositeAlphaMode::Opaque);
  EXPECT_EQ(choose_alpha_mode(opaque_pre), WGPUCompositeAlphaMode::Premultiplied);
  EXPECT_EQ(choose_alpha_mode({}), WGPUCompositeAlphaMode::Premultiplied);
}

TEST(WindowSurfaceChoice, SizeKeepsTheAspectWithinTheDeviceLimit) {
  struct Case {
    std::uint32_t width, height, limit;
    vesk_render::TargetSize expected;
  };
  // 20000 x 10000 is scaled by 8192 / 20000 = 0.4096 to 8192 x 4096. For 9000 x 1 the same scaling
  // brings the height to about 0.91, which ends as 1. No side goes below 1, even with a limit of
  // 0, and a size within the limit is unchanged.
  const Case cases[] = {
      {20000, 10000, 8192, {8192, 4096}},
      {0, 0, 8192, {1, 1}},
      {9000, 1, 8192, {8192, 1}},
      {640, 480, 8192, {640, 480}},
      {10, 10, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " within " << c.limit);
    EXPECT_EQ(vesk_render::host_frame_size(c.width, c.height, c.limit), c.expected);
  }
}

}  // namespace
}  // namespace vesk_app
