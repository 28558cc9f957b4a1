#include "framework/gpu_render/live_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/scene_fakes.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::color_scene;
using vesk_render_testing::RecordingScenePort;
using vesk_render_testing::SceneLog;
using vesk_render_testing::shared_context;
using vesk_ui::PaintOp;

constexpr std::uint32_t kSide = 32;

// An offscreen compositor on lavapipe with the recording scene port, frame after frame.
struct Rig {
  std::shared_ptr<SceneLog> scenes = std::make_shared<SceneLog>();
  std::optional<SurfacePresenter> presenter;
  vesk::ManualClock clock;

  std::expected<PresentStatus, RenderError> present(const HostFrame& frame) {
    if (auto prepared = frame_compositor_prepare_blocking(*presenter, frame); !prepared) {
      return std::unexpected(std::move(prepared.error()));
    }
    return present_with(*presenter, frame, clock);
  }
  // The host frame's stored bytes at (x, y).
  std::array<int, 4> pixel(std::uint32_t x, std::uint32_t y) const {
    const auto texels = vesk_render_testing::texels_of(*presenter->gpu, presenter->target.texture,
                                                       vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSide, kSide);
    const auto& t = texels[y * kSide + x];
    return {int(std::lround(t[0] * 255)), int(std::lround(t[1] * 255)), int(std::lround(t[2] * 255)),
            int(std::lround(t[3] * 255))};
  }
};

#define LIVE_RIG_OR_END(rig)                                                          \
  const auto& rig##_gpu = shared_context(vesk_gpu::Backend::vulkan);                 \
  VESK_END_TEST_WITHOUT(rig##_gpu)                                                    \
  Rig rig;                                                                            \
  {                                                                                   \
    auto made = frame_compositor_new(*rig##_gpu, kSide, kSide);                       \
    ASSERT_TRUE(made) << to_string(made.error());                                     \
    rig.presenter.emplace(std::move(*made));                                          \
    rig.presenter->scene_renderers = std::make_shared<RecordingScenePort>(rig.scenes); \
  }

bool near(const std::array<int, 4>& got, const std::array<int, 4>& want) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(got[i] - want[i]) > 2) return false;
  }
  return true;
}

// The frame table on one compositor: each row presents its frame and reads the host frame back
// at a point on the left half and one on the right half.
TEST(LiveRender, FramesDrawTheClearColourTheUiAndTheViewportsInTheirOrder) {
  LIVE_RIG_OR_END(rig);
  const std::array<float, 4> blue{0, 0, 1, 1};
  const PaintOp red_left = PaintOp::FillRect{0, 0, kSide / 2.0f, float(kSide), 0, {1, 0, 0, 1}};
  const SceneViewportRequest green{"view", color_scene(0, 1, 0), {0, 0, int(kSide), int(kSide)}};
  struct Row {
    const char* what;
    std::vector<PaintOp> ops;
    std::vector<SceneViewportRequest> viewports;
    std::array<int, 4> left, right;
  };
  const std::vector<Row> rows{
      {"neither viewports nor ops: the clear colour", {}, {}, {0, 0, 255, 255}, {0, 0, 255, 255}},
      {"ops without viewports: the UI over its clear colour", {red_left}, {}, {255, 0, 0, 255}, {0, 0, 255, 255}},
      {"ops over a viewport: the viewport shows through", {red_left}, {green}, {255, 0, 0, 255}, {0, 255, 0, 255}},
      {"only the viewport", {}, {green}, {0, 255, 0, 255}, {0, 255, 0, 255}},
  };
  std::uint64_t presented = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostFrame frame;
    frame.clear_color = blue;
    frame.ops = row.ops;
    frame.scene_viewports = row.viewports;
    const auto status = rig.present(frame);
    ASSERT_TRUE(status) << to_string(status.error());
    EXPECT_EQ(*status, PresentStatus::presented);
    EXPECT_EQ(rig.presenter->frames_presented, ++presented);
    EXPECT_PRED2(near, rig.pixel(4, kSide / 2), row.left);
    EXPECT_PRED2(near, rig.pixel(kSide - 4, kSide / 2), row.right);
  }

  // A renderer whose viewport the frame no longer names goes before anything is encoded.
  ASSERT_EQ(rig.presenter->viewport_renderers.size(), 1u);
  const int encodes = rig.scenes->encodes;
  HostFrame plain;
  plain.clear_color = blue;
  rig.presenter->frames_presented = std::numeric_limits<std::uint64_t>::max();
  const auto status = rig.present(plain);
  ASSERT_TRUE(status) << to_string(status.error());
  EXPECT_TRUE(rig.presenter->viewport_renderers.empty());
  EXPECT_EQ(rig.scenes->encodes, encodes);
  EXPECT_EQ(rig.presenter->frames_presented, std::numeric_limits<std::uint64_t>::max());  // saturated
}

// A viewport the prepare never made fails the frame before any UI work, with the encoder dropped.
TEST(LiveRender, AViewportThePrepareDidNotMakeEndsTheFrameBeforeTheUi) {
  LIVE_RIG_OR_END(rig);
  HostFrame frame;
  frame.ops = {PaintOp::FillRect{0, 0, 8, 8, 0, {1, 0, 0, 1}}};
  frame.scene_viewports = {{"unprepared", color_scene(0, 1, 0), {0, 0, 8, 8}}};
  const auto status = present_with(*rig.presenter, frame, rig.clock);
  ASSERT_FALSE(status);
  EXPECT_EQ(to_string(status.error()),
            "render backend: scene view `unprepared` was not prepared: call prepare before present");
  EXPECT_TRUE(rig.presenter->parts.layers.retained_surfaces.empty());
  EXPECT_EQ(rig.presenter->frames_presented, 0u);
}

}  // namespace
