// The depth pyramid and the scene history a view keeps between frames: which of them exist, which
// survived from the frame before and whether the history may be trusted, frame after frame.
#include "framework/gpu_render/screen_space/pyramid_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "framework/gpu_render/tests/render_gpu.h"

namespace pyramid_history_test {

using namespace vesk_render;

// The nine rows form one continuing story rather than separate cases: each frame starts from the
// targets and the record left by the row above. Moving or inserting a row therefore changes what
// the following rows must expect. Row 3, for example, counts as a resize only because row 2 ran at
// 8 × 4 and it asks for 9 × 4.
TEST(PyramidAndHistory, EachFrameKeepsMakesOrDropsTheTargetsItsSettingsAskFor) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const scene::ReprojectionSettings record{.flags = scene::reproject_on | scene::reproject_history,
                                           .step_budget = 6, .search_radius = 1.5f, .intensity = 0.5f};
  struct Frame {
    const char* name;
    bool reflections;
    // An empty value means that the frame hands over no camera record. Row 4 does so at an
    // unchanged size: the history survives, yet it is not valid, so surviving alone does not make
    // it usable.
    std::optional<scene::ReprojectionSettings> camera;
    bool depth_tests;
    std::uint32_t width, height;
    PyramidHistoryFlags want;
  };
  // Fields of the flags: pyramid, history, history valid, history kept, pyramid kept.
  const Frame frames[] = {
      {"first frame: both made, nothing to trust", true, record, false, 8, 4, {true, true, false, false, false}},
      {"same size: both kept, the history valid", true, record, false, 8, 4, {true, true, true, true, true}},
      {"resized: both made anew", true, record, false, 9, 4, {true, true, false, false, false}},
      {"kept without a camera record: not valid", true, std::nullopt, false, 9, 4, {true, true, false, true, true}},
      {"a camera record alone keeps only the pyramid", false, record, false, 9, 4, {true, false, false, false, true}},
      {"depth tests alone keep the pyramid", false, std::nullopt, true, 9, 4, {true, false, false, false, true}},
      {"nothing wanted drops both", false, std::nullopt, false, 9, 4, {}},
      {"asked again after the drop: made anew", true, record, true, 9, 4, {true, true, false, false, false}},
      {"zero size is one texel", true, record, false, 0, 0, {true, true, false, false, false}},
  };
  // Both objects live outside the loop because they are the memory between frames. Declared inside
  // it, every frame would look like the first and nothing could be reported as kept.
  std::optional<DepthPyramidTarget> pyramid;
  SceneHistoryState kept;
  vesk_math::Mat4 view_proj = vesk_math::Mat4::identity();
  const vesk_gpu::TextureFormat format{vesk_gpu::FormatKind::rgba16_float};
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.name);
    // The element starts at 0 in the identity, so the frames carry 1, 2, 3 and so on. A record
    // still holding an earlier frame's matrix would fail the comparison at the end of the loop.
    view_proj.at(3, 0) += 1.0f;  // a camera moving every frame
    const PyramidHistoryFlags got = prepare_pyramid_and_history(
        PyramidHistoryTargets{.pyramid = pyramid, .kept = kept, .color_format = format}, gpu.device,
        frame.reflections, frame.camera, frame.depth_tests, view_proj, frame.width, frame.height);
    EXPECT_EQ(got.pyramid, frame.want.pyramid);
    EXPECT_EQ(got.history, frame.want.history);
    EXPECT_EQ(got.history_valid, frame.want.history_valid);
    EXPECT_EQ(got.history_kept, frame.want.history_kept);
    EXPECT_EQ(got.pyramid_kept, frame.want.pyramid_kept);
    // The returned flags are also held against the stored objects, so a flag that claims a target
    // which was not made, or hides one that was left behind, fails here.
    EXPECT_EQ(pyramid.has_value(), got.pyramid);
    EXPECT_EQ(kept.history.has_value(), got.history);
    // A zero extent is expected to become 1, so the last row wants targets of 1 × 1. That differs
    // from the 9 × 4 before it, which is why both are made anew.
    const std::uint32_t w = std::max(frame.width, 1u);
    const std::uint32_t h = std::max(frame.height, 1u);
    if (pyramid) {
      EXPECT_EQ(pyramid->width, w);
      EXPECT_EQ(pyramid->mips.size(), depth_pyramid_mip_count(w, h));
    }
    if (kept.history) {
      EXPECT_EQ(kept.history->width, w);
      EXPECT_EQ(kept.history->height, h);
    }
    // The camera record is stored with this frame's view-projection, and only while one is given.
    ASSERT_EQ(kept.reprojection.has_value(), frame.camera.has_value());
    if (kept.reprojection) {
      EXPECT_EQ(kept.reprojection->settings, record);
      EXPECT_EQ(kept.reprojection->view_proj.at(3, 0), view_proj.at(3, 0));
    }
  }
}

}  // namespace pyramid_history_test
