// Whole host frames through the prepare and the live renderer on lavapipe, read back and held to
// the software canvas drawing the same ops at the same scale (the CPU presenter's picture).
#include <gtest/gtest.h>

#include <cmath>

#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/live_render.h"
#include "framework/gpu_render/tests/canvas_compare.h"
#include "framework/gpu_render/tests/host_frame_lists.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/paint/software/software_canvas.h"

namespace {

using namespace vesk_render;
using vesk_paint::software::SoftwareCanvas;
using vesk_ui::PaintOp;

// The analytic rounded clips part from the canvas's flattened ones by up to 9 steps along the
// curve; a blurred group's result is rounded twice where the blur falls off (both measured on
// lavapipe, as the frame execution's own twins are held).
constexpr int kClipEdge = 10;
constexpr int kBlurEdge = 2;

std::vector<std::uint8_t> host_frame_bytes(const SurfacePresenter& presenter) {
  const TargetSize size = presenter.target_size;
  const auto texels = vesk_render_testing::texels_of(*presenter.gpu, presenter.target.texture,
                                                     vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, size.width,
                                                     size.height);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(texels.size() * 4);
  for (const auto& t : texels) {
    for (float v : t) bytes.push_back(static_cast<std::uint8_t>(std::lround(v * 255)));
  }
  return bytes;
}

// The canvas's picture of the frame over its clear colour. The canvas holds straight colour, as
// the host frame does, so translucent pixels compare as they are.
std::vector<std::uint8_t> canvas_bytes(const HostFrame& frame, std::uint32_t width, std::uint32_t height) {
  SoftwareCanvas canvas = SoftwareCanvas::make(width, height);
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
    canvas.pixels[i] = static_cast<std::uint8_t>(std::lround(frame.clear_color[i % 4] * 255));
  }
  canvas.scale = frame.scale;
  canvas.draw_ops(frame.ops);
  return canvas.pixels;
}

std::array<float, 4> opaque_canvas_clear() {
  const std::uint32_t c = SoftwareCanvas::clear_colour();
  return {float(c & 0xff) / 255, float((c >> 8) & 0xff) / 255, float((c >> 16) & 0xff) / 255, 1};
}

TEST(LiveRenderCanvas, PresentedHostFramesEqualTheSoftwareCanvas) {
  const auto& gpu = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(gpu);
  const vesk_render_testing::SizedOps settings = vesk_render_testing::settings_window();
  const vesk_render_testing::SizedOps overlay = vesk_render_testing::overlay_panel();
  std::vector<PaintOp> edge_blur{PaintOp::FillRect{0, 0, 96, 64, 0, {0.2f, 0.3f, 0.8f, 1}},
                                 PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 96, 64, 3)),
                                 PaintOp::FillRect{1, 10, 30, 30, 4, {0.9f, 0.2f, 0.1f, 1}}, PaintOp::EffectPop{}};
  struct Row {
    const char* what;
    std::uint32_t width, height;
    std::vector<PaintOp> ops;
    float scale;
    std::array<float, 4> clear;
    int edge;
    bool cropped;  // drawn on the enlarged capture surface
  };
  const std::vector<Row> rows{
      {"a settings window", settings.width, settings.height, settings.ops, 1, opaque_canvas_clear(), kClipEdge, false},
      {"an overlay panel over a transparent window", overlay.width, overlay.height, overlay.ops, 1, {0, 0, 0, 0},
       kClipEdge, false},
      {"the overlay panel at scale 2", overlay.width * 2, overlay.height * 2, overlay.ops, 2, {0, 0, 0, 0}, kClipEdge,
       false},
      {"a blur group at the edge", 96, 64, edge_blur, 1, opaque_canvas_clear(), kBlurEdge, true},
  };
  vesk::ManualClock clock;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto made = frame_compositor_new(*gpu, row.width, row.height);
    ASSERT_TRUE(made) << to_string(made.error());
    SurfacePresenter& presenter = *made;
    HostFrame frame;
    frame.ops = row.ops;
    frame.scale = row.scale;
    frame.clear_color = row.clear;
    const std::vector<std::uint8_t> want = canvas_bytes(frame, row.width, row.height);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "first frame" : "the same frame again");
      const std::uint64_t draws = presenter.ui_stats.draw_calls;
      ASSERT_TRUE(frame_compositor_prepare_blocking(presenter, frame));
      const auto status = present_with(presenter, frame, clock);
      ASSERT_TRUE(status) << to_string(status.error());
      if (pass == 1) {
        EXPECT_EQ(presenter.ui_stats.draw_calls, draws);  // nothing drawn again
      }
      EXPECT_EQ(presenter.parts.layers.retained_surfaces.at("").crop.has_value(), row.cropped);
      vesk_render_testing::expect_within(host_frame_bytes(presenter), want, row.width, row.height, 1, row.edge,
                                         row.what);
    }
  }
}

}  // namespace
