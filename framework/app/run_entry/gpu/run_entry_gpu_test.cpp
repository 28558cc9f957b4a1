// Headless runs whose UI draws something: each frame renders on the GPU, a requested capture is
// written as PNG through the product root's surface port, and a run without an adapter ends with
// the render error.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "framework/app/product_root/ui_host.h"
#include "framework/app/run_entry/headless_surface_host.h"
#include "framework/app/run_entry/run_entry.h"
#include "framework/gpu/gpu.h"
#include "framework/testing/real_components.h"
#include "framework/testing/scratch_dir.h"
#include "framework/ui/element/element.h"

namespace vesk_app {
namespace {

// The fixed size and opaque background give the frame something to paint; a root element without
// any might leave the operation list empty.
vesk_ui::Element red_box() {
  vesk_ui::Element element = vesk_ui::Element::default_element();
  element.style.set_width(16.0F);
  element.style.set_height(16.0F);
  element.style.set_background(vesk_ui::ColorValue::fixed(vesk_math::Srgba{1, 0, 0, 1}));
  return element;
}

// The tests use the result only as the condition of VESK_END_TEST_WITHOUT.
std::expected<std::shared_ptr<const vesk_gpu::Library>, std::string> real_library() {
  return vesk_gpu::Library::open(vesk_gpu::default_library_path());
}

// The limit gives the run an end of its own: with 2, it is expected to finish with
// RunExit::FrameLimit.
AppConfig headless_frames(std::uint64_t limit) {
  AppConfig config;
  config.surface_kind = SurfaceKind::Headless;
  config.frame_limit = limit;
  config.width = 32;
  config.height = 32;
  return config;
}

TEST(HeadlessRunGpu, FramesWithARootElementRenderOnTheGpu) {
  VESK_END_TEST_WITHOUT(real_library());
  const std::expected<RunExit, RunError> result =
      run_app_entry(product_root_with_element(product_root_new("drawn"), red_box()), headless_frames(2));
  ASSERT_TRUE(result.has_value()) << run_error_text(result.error());
  EXPECT_EQ(*result, RunExit::FrameLimit);
}

TEST(HeadlessRunGpu, PortWritesTheRequestedCapture) {
  VESK_END_TEST_WITHOUT(real_library());
  vesk_testing::ScratchDir dir("headless-run-capture");
  const std::string path = (dir.path() / "frame.png").string();
  ProductRoot root = product_root_with_element(product_root_new("captured"), red_box());
  // This test does not go through run_app_entry, so it builds the host itself. surface_frames
  // gives no paint while the host's root element is empty.
  ui_host_ensure_built(root);
  // The request's key has to equal kHeadlessSurfaceName, because surface_frames looks it up by
  // that name. Under another key the frame would carry no capture and no file would be written.
  vesk_render::HeadlessGpu gpu = vesk_render::headless_gpu_new(32, 32, {}, {{"headless", {path}}});
  HeadlessSurfaceHost host(root);
  ASSERT_EQ(host.surface_frames(gpu).size(), 1U);
  const auto frame = vesk_render::render_headless_gpu_frame(gpu, host);
  ASSERT_TRUE(frame) << frame.error().message;
  EXPECT_TRUE(gpu.renderer);
  ASSERT_TRUE(std::filesystem::exists(path));
  // A PNG file begins with an 8-byte signature, so a larger size shows that data follows it.
  EXPECT_GT(std::filesystem::file_size(path), 8U);
}

// Unlike the tests above, this one does not ask for the GPU library first: without paint, the
// frame is expected to succeed and leave the renderer unmade.
TEST(HeadlessRunGpu, EmptyUiMakesNoGpuObjects) {
  ProductRoot root = product_root_new("empty");
  ui_host_ensure_built(root);
  vesk_render::HeadlessGpu gpu = vesk_render::headless_gpu_new(8, 8, {});
  HeadlessSurfaceHost host(root);
  const std::vector<vesk_render::SurfaceFrame> frames = host.surface_frames(gpu);
  ASSERT_EQ(frames.size(), 1U);
  EXPECT_EQ(frames[0].name, "headless");
  EXPECT_FALSE(frames[0].paint) << "nothing to draw";
  EXPECT_TRUE(vesk_render::render_headless_gpu_frame(gpu, host));
  EXPECT_FALSE(gpu.renderer);
}

// The Vulkan loader reads its drivers once per process, so the run without any goes in a process
// of its own.
TEST(HeadlessRunGpu, WithoutAnAdapterTheRunEndsWithTheRenderError) {
  VESK_END_TEST_WITHOUT(real_library());
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style runs the test program anew for the child instead of continuing from a
  // plain fork, so the child inherits no loader state from earlier tests. The flag is global,
  // hence the saved value is put back at the end.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code is inverted: the child ends with 0 when the run fails and with 1 when it
  // succeeds. The variables are set in the child only, so other tests keep their drivers. The
  // pattern is matched against the child's standard error, where other lines may come before the
  // error text.
  EXPECT_EXIT(
      {
        setenv("VESK_GPU_BACKENDS", "vulkan", 1);
        setenv("VK_DRIVER_FILES", "/nonexistent/no-driver.json", 1);
        setenv("VK_ICD_FILENAMES", "/nonexistent/no-driver.json", 1);
        const auto result =
            run_app_entry(product_root_with_element(product_root_new("no adapter"), red_box()), headless_frames(3));
        std::cerr << (result ? "the run succeeded" : run_error_text(result.error())) << std::endl;
        std::_Exit(result ? 1 : 0);
      },
      ::testing::ExitedWithCode(0),
      "(^|\n)host loop failed: screenshot: render unavailable: render adapter unavailable: ");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace vesk_app
