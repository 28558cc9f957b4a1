// The headless GPU frame over a test host whose captures are real PNG files: when the GPU objects
// are made and kept, how errors end the frame, and whole runs against the software canvas.
#include "framework/gpu_render/headless_gpu_frame.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/offscreen/offscreen_scene_port.h"
#include "framework/gpu_render/post_stack/pipelines.h"
#include "framework/gpu_render/tests/canvas_compare.h"
#include "framework/gpu_render/tests/png_capture_host.h"
#include "framework/gpu_render/tests/text_label.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_render {
namespace {

using vesk_ui::PaintOp;

using TestHost = vesk_render_testing::PngCaptureHost;

SurfacePaint paint_of(std::vector<PaintOp> ops) {
  return {.ops = std::move(ops), .clear_color = {1, 1, 1, 1}, .scene_viewports = {}, .scene_images = {}};
}

SurfaceFrame surface(std::string name, std::optional<SurfacePaint> paint) {
  return {std::move(name), std::move(paint), std::nullopt};
}

const PaintOp kRed = PaintOp::FillRect{0, 0, 4, 4, 0, {1, 0, 0, 1}};

// GPU tests make their own device through the headless frame; this ends them where the shared
// one cannot be made.
#define GPU_OR_END() VESK_END_TEST_WITHOUT(vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan))

TEST(HeadlessGpuState, SizeAndSettings) {
  const HeadlessGpu zero = headless_gpu_new(0, 0, PresenterSettings{30, true, tier_from_adapter});
  EXPECT_EQ(zero.width, 1u);
  EXPECT_EQ(zero.height, 1u);
  EXPECT_FALSE(zero.renderer);
  EXPECT_EQ(zero.settings.target_fps, 30);
  EXPECT_FALSE(zero.settings.ladder);
  EXPECT_EQ(zero.settings.tier, 1);
  const HeadlessGpu chosen = headless_gpu_new(640, 480, PresenterSettings{60, false, 3});
  EXPECT_EQ(chosen.width, 640u);
  EXPECT_EQ(chosen.height, 480u);
  EXPECT_EQ(chosen.settings.tier, 3);
}

TEST(HeadlessGpuFrame, AFrameWithoutPaintMakesNoGpuObjects) {
  HeadlessGpu headless = headless_gpu_new(32, 32, {});
  headless.library = nullptr;
  TestHost host;
  host.surfaces = {surface("main", std::nullopt), surface("tray", std::nullopt)};
  EXPECT_TRUE(render_headless_gpu_frame(headless, host));
  EXPECT_FALSE(headless.renderer);
  EXPECT_TRUE(host.captured.empty());
}

// Without any driver for the Vulkan loader, the first drawable frame fails with the adapter's two
// errors. It runs in a process of its own, started afresh, since the loader reads its drivers once.
TEST(HeadlessGpuFrame, WithoutAnAdapterTheFirstDrawableFrameFails) {
  VESK_END_TEST_WITHOUT(vesk_render_testing::real_library());
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("VESK_GPU_BACKENDS", "vulkan", 1);
        setenv("VK_DRIVER_FILES", "/nonexistent/no-driver.json", 1);
        setenv("VK_ICD_FILENAMES", "/nonexistent/no-driver.json", 1);
        HeadlessGpu headless = headless_gpu_new(8, 8, {});
        TestHost host;
        host.surfaces = {surface("main", paint_of({kRed}))};
        const auto frame = render_headless_gpu_frame(headless, host);
        std::cerr << (frame ? "the frame succeeded" : frame.error().message) << std::endl;
        std::_Exit(!frame && !headless.renderer && host.captured.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "(^|\n)screenshot: render unavailable: render adapter unavailable: primary=.+; software=.+; install a software "
      "graphics driver \\(such as Mesa lavapipe\\) on GPU-less hosts\n");
  GTEST_FLAG_SET(death_test_style, style);
}

// One run at 0 x 0 with the adapter's tier and the ladder asked for: it renders at 1 x 1 with
// tier 1 and no ladder; a capture that fails ends the frame after the first surface's file was
// written, with the third surface left unrendered; the objects stay for the next frame.
TEST(HeadlessGpuFrame, SizeTierCaptureFailureAndKeptObjects) {
  GPU_OR_END();
  vesk_testing::ScratchDir dir("headless-gpu");
  const std::string first = (dir.path() / "first.png").string();
  HeadlessGpu headless = headless_gpu_new(0, 0, PresenterSettings{60, true, tier_from_adapter},
                                          {{"first", {first}}, {"second", {(dir.path() / "missing" / "x.png").string()}},
                                           {"third", {(dir.path() / "third.png").string()}}});
  TestHost host;
  host.surfaces = {surface("first", paint_of({kRed})), surface("second", paint_of({kRed})),
                   surface("third", paint_of({kRed}))};
  const auto failed = render_headless_gpu_frame(headless, host);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message.starts_with("screenshot: png: ")) << failed.error().message;
  EXPECT_EQ(host.captured, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "third.png"));
  const auto written = vesk_render_testing::read_png(first);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->width, 1u);
  EXPECT_EQ(written->height, 1u);
  EXPECT_EQ(written->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255}));

  ASSERT_TRUE(headless.renderer) << "the objects made before the error stay";
  const SurfacePresenter& compositor = headless.renderer->compositor;
  EXPECT_EQ(compositor.target_size, (TargetSize{1, 1}));
  const SceneSettings& scene = compositor.render_config.scene;
  EXPECT_EQ(scene.render_scale, 1.0f);
  EXPECT_EQ(scene.shadow_map_size, 1024u);
  EXPECT_EQ(scene.msaa_level, 2);
  EXPECT_EQ(scene.tier, 1);
  EXPECT_FALSE(compositor.render_config.ladder);
  // The compositor draws scenes through the offscreen scene target and post-processes through
  // the real stack, not through the refusing defaults.
  EXPECT_NE(dynamic_cast<const OffscreenSceneRendererPort*>(compositor.scene_renderers.get()), nullptr);
  EXPECT_NE(dynamic_cast<const ScenePostStackPort*>(compositor.post_stacks.get()), nullptr);

  // A render error of a later frame carries the prefix once; the objects stay through it too.
  // The scene viewport's renderer is made, then refuses to draw frames.
  const GpuContext* gpu = headless.renderer->gpu.get();
  SurfacePaint with_scene = paint_of({kRed});
  with_scene.scene_viewports = {{"view", {}, {0, 0, 1, 1}}};
  host.surfaces = {surface("scene", with_scene)};
  const auto unprepared = render_headless_gpu_frame(headless, host);
  ASSERT_FALSE(unprepared);
  EXPECT_EQ(unprepared.error().message,
            "screenshot: render unavailable: drawing scene frames is not part of this build");
  ASSERT_TRUE(headless.renderer);
  EXPECT_EQ(headless.renderer->gpu.get(), gpu);
  host.surfaces = {surface("third", paint_of({kRed}))};
  EXPECT_TRUE(render_headless_gpu_frame(headless, host));
  EXPECT_EQ(headless.renderer->gpu.get(), gpu) << "later frames reuse the objects";
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "third.png"));
}

// The device refused once: that frame fails and keeps nothing; the next frame makes everything.
struct RefusedOnce {
  static inline int refusals = 0;
  static vesk_gpu::c::WGPUFuture request(vesk_gpu::c::WGPUAdapter adapter,
                                         const vesk_gpu::c::WGPUDeviceDescriptor* descriptor,
                                         vesk_gpu::c::WGPURequestDeviceCallbackInfo info) {
    if (refusals > 0) {
      --refusals;
      return vesk_gpu::ScriptedTable::refuse_device(adapter, descriptor, info);
    }
    return vesk_gpu::ScriptedTable::active().real().adapter_request_device(adapter, descriptor, info);
  }
};

TEST(HeadlessGpuFrame, AFailedSetUpStoresNothingAndTheNextFrameTriesAgain) {
  GPU_OR_END();
  auto real = vesk_render_testing::real_library();
  ASSERT_TRUE(real) << real.error();
  vesk_gpu::ScriptedTable script(*real);
  script.scripted.adapter_request_device = RefusedOnce::request;
  RefusedOnce::refusals = 1;
  HeadlessGpu headless = headless_gpu_new(4, 4, {});
  headless.library = script.library();
  TestHost host;
  host.surfaces = {surface("main", paint_of({kRed}))};
  const auto refused = render_headless_gpu_frame(headless, host);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "screenshot: render unavailable: GPU device: gpu: no device: scripted: refused");
  EXPECT_FALSE(headless.renderer);
  EXPECT_TRUE(host.captured.empty());

  const auto again = render_headless_gpu_frame(headless, host);
  EXPECT_TRUE(again) << again.error().message;
  EXPECT_TRUE(headless.renderer);
  EXPECT_EQ(host.captured, std::vector<std::string>{"main"});
  headless.renderer.reset();  // before the script goes
}


constexpr const char* kLabels[] = {"Dictation", "Language", "Shortcut"};

// A settings-like surface: a window background, a card, a toggle, labels and a progress bar that
// grows with the frame number.
std::vector<PaintOp> ui_list(int surface, int frame) {
  const float shade = 0.1f * static_cast<float>(surface);
  return {
      PaintOp::FillRect{0, 0, 96, 64, 0, {0.95f, 0.95f - shade, 0.97f, 1}},
      PaintOp::FillRect{6, 6, 84, 52, 6, {1, 1, 1, 1}},
      PaintOp::StrokeRect{6, 6, 84, 52, 6, 1, {0.8f, 0.8f, 0.85f, 1}},
      PaintOp::FillRect{64, 12, 20, 10, 5, {0.2f, 0.5f + shade, 0.9f, 1}},
      PaintOp::FillRect{12, 44, 4.0f + 6.5f * static_cast<float>(frame), 6, 3, {0.3f, 0.7f, 0.4f, 1}},
      PaintOp::ClipPush{12, 26, 72, 14, 0},
      PaintOp::FillRect{12, 26, 72, 14, 0, {0.9f, 0.92f, 0.95f, 1}},
      PaintOp::ClipPop{},
      vesk_render_testing::text_label(12, 20, 11, kLabels[surface]),
  };
}

// The canvas keeps straight alpha, as the PNG does; these lists cover every pixel opaquely, so
// no pixel needs unpremultiplying before the comparison.
std::vector<std::uint8_t> canvas_pixels(const std::vector<PaintOp>& ops, const vesk_text::FontStack& fonts) {
  auto canvas = vesk_paint::software::SoftwareCanvas::make(96, 64);
  canvas.set_font_stack(fonts);
  canvas.draw_ops(ops);
  return std::move(canvas.pixels);
}

// The frame execution's bounds against the canvas: one step in flat areas, two at glyph and
// curve edges (measured on lavapipe: one at most for these lists).
constexpr int kFlat = 1;
constexpr int kEdge = 2;

TEST(HeadlessGpuFrame, ThreeSurfacesForTenFramesMatchTheCanvas) {
  GPU_OR_END();
  vesk_testing::ScratchDir dir("headless-run");
  HeadlessGpu headless = headless_gpu_new(96, 64, {});
  TestHost host;
  const auto path = [&](int s, int frame) { return (dir.path() / fmt::format("s{}-f{}.png", s, frame)).string(); };
  for (int frame = 1; frame <= 10; ++frame) {
    host.surfaces.clear();
    headless.capture_requests.clear();
    for (int s = 0; s < 3; ++s) {
      host.surfaces.push_back(surface(fmt::format("s{}", s), paint_of(ui_list(s, frame))));
      if (frame == 1 || frame == 10) headless.capture_requests[fmt::format("s{}", s)] = {path(s, frame)};
    }
    const auto rendered = render_headless_gpu_frame(headless, host);
    ASSERT_TRUE(rendered) << "frame " << frame << ": " << rendered.error().message;
  }
  ASSERT_TRUE(headless.renderer);
  const vesk_text::FontStack& fonts = headless.renderer->compositor.parts.layers.font_stack;
  std::vector<PaintOp> unlabelled = ui_list(0, 1);
  unlabelled.pop_back();
  ASSERT_NE(canvas_pixels(ui_list(0, 1), fonts), canvas_pixels(unlabelled, fonts)) << "the labels are drawn";
  for (const int frame : {1, 10}) {
    for (int s = 0; s < 3; ++s) {
      const auto png = vesk_render_testing::read_png(path(s, frame));
      ASSERT_TRUE(png) << png.error();
      ASSERT_EQ(png->width, 96u);
      ASSERT_EQ(png->height, 64u);
      vesk_render_testing::expect_within(png->rgba, canvas_pixels(ui_list(s, frame), fonts), png->width, png->height,
                                         kFlat, kEdge, fmt::format("surface {} frame {}", s, frame));
    }
  }
  for (int s = 0; s < 3; ++s) EXPECT_FALSE(std::filesystem::exists(path(s, 5))) << "frame 5 was not captured";
}

}  // namespace
}  // namespace vesk_render
