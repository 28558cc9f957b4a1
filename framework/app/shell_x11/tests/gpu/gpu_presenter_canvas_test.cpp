// The GPU presenter's frame held to the CPU presenter's picture of the same paint ops: the frame
// drawn through draw_gpu_host_frame into an offscreen compositor on lavapipe, read back, and the
// software canvas drawing the ops over the same background.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/app/present/gpu_present.h"
#include "framework/gpu_render/tests/canvas_compare.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/paint/software/software_canvas.h"

namespace vesk_app {
namespace {

using vesk_ui::PaintOp;

// Canvas, compositor target, readback and comparison all use this one size, since the pictures are
// compared pixel by pixel.
constexpr std::uint32_t kWidth = 96;
constexpr std::uint32_t kHeight = 64;

// The reference picture. Pixels are four bytes each, so i % 4 picks the background channel for
// byte i. The background must be filled before the ops are drawn, because translucent ones blend
// with it.
std::vector<std::uint8_t> canvas_picture(const GpuFrameInput& input) {
  auto canvas = vesk_paint::software::SoftwareCanvas::make(kWidth, kHeight);
  for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
    canvas.pixels[i] = static_cast<std::uint8_t>(std::lround(input.background[i % 4] * 255));
  }
  canvas.draw_ops(input.ops);
  return canvas.pixels;
}

// Reads the compositor's target texture, so a frame must have been drawn into it first. Each float
// channel becomes a byte by rounding, as in the reference: 0.999 gives 255, where truncation would
// give 254.
std::vector<std::uint8_t> presenter_picture(GpuSurfacePresenter& presenter) {
  const auto& compositor = presenter.compositor;
  const auto texels = vesk_render_testing::texels_of(*compositor.gpu, compositor.target.texture,
                                                     vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kWidth, kHeight);
  std::vector<std::uint8_t> bytes;
  for (const auto& t : texels) {
    for (float v : t) bytes.push_back(static_cast<std::uint8_t>(std::lround(v * 255)));
  }
  return bytes;
}

TEST(GpuPresenterCanvas, FramesEqualTheCpuPresentersPicture) {
  const auto& gpu = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(gpu);
  struct Row {
    const char* what;
    std::vector<PaintOp> ops;
    int flat, edge;  // the largest step allowed per channel, inside areas and on their edges
  };
  // Pixel-aligned shapes may differ by one step anywhere. The gradient and shadow row allows 4
  // inside areas, and its edge limit of 255 accepts any byte difference there.
  const std::vector<Row> rows{
      {"pixel-aligned fills and borders",
       {PaintOp::FillRect{4, 4, 40, 24, 0, {0.9F, 0.2F, 0.1F, 1}},
        PaintOp::FillRect{50, 8, 30, 40, 0, {0.1F, 0.6F, 0.3F, 1}},
        PaintOp::StrokeRect{10, 36, 30, 20, 0, 2, {0.2F, 0.2F, 0.8F, 1}}},
       1, 1},
      {"a gradient and a shadow",
       {PaintOp::Elevation{20, 10, 40, 30, 6, 4, 6, 0, {0, 0, 0, 0.5F}},
        PaintOp::GradientRect{20, 10, 40, 30, 6, 20, 10, 60, 40, 0,
                              {{0.0F, {1, 0, 0, 1}}, {1.0F, {0, 0, 1, 1}}}}},
       4, 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets a new compositor and presenter, so nothing drawn for one row can show up in
    // the next.
    auto compositor = vesk_render::frame_compositor_new(*gpu, kWidth, kHeight, vesk_render::QualityTier{}, 60);
    ASSERT_TRUE(compositor) << vesk_render::to_string(compositor.error());
    GpuSurfacePresenter presenter;
    presenter.compositor = std::move(*compositor);
    // The same input drives both renderers, so ops and the opaque white background cannot drift
    // apart.
    const GpuFrameInput input{row.ops, {1, 1, 1, 1}, kWidth, kHeight, nullptr, std::nullopt, std::nullopt};
    vesk::ManualClock clock;
    const auto drawn = draw_gpu_host_frame(presenter, input, clock);
    // Stops here on a failed draw, before the target is read back and compared.
    ASSERT_TRUE(drawn) << to_string(drawn.error());
    vesk_render_testing::expect_within(presenter_picture(presenter), canvas_picture(input), kWidth, kHeight, row.flat,
                                       row.edge, row.what);
  }
}

}  // namespace
}  // namespace vesk_app
