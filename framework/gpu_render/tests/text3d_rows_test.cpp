// World-space text rows without a device: the pipeline and range each batch draws with, the row
// layout, the instance buffer's growth, atlas padding and the pixel range behind the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/text3d_pass/text3d_pipelines.h"
#include "framework/gpu_render/text3d_pass/text3d_rows.h"
#include "framework/math/colour.h"
#include "framework/render/camera/frame_camera.h"

namespace text3d_rows_test {

using namespace vesk_render;

// An absent range gives mode 0 with range 4, and a positive one is kept as it is: 6 gives mode 1,
// range 6 and the msdf pipeline.
TEST(Text3dRows, TheMsdfRangeChoosesTheModeTheRangeAndThePipeline) {
  struct Case {
    std::optional<float> range;
    Text3dBatchMode mode;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {std::nullopt, {0.0f, 4.0f, Text3dPipe::bitmap}},
      {6.0f, {1.0f, 6.0f, Text3dPipe::msdf}},
      // No usable range: the MSDF path with range 4 through the depth-writing bitmap pipeline.
      {0.0f, {1.0f, 4.0f, Text3dPipe::bitmap}},
      {-2.0f, {1.0f, 4.0f, Text3dPipe::bitmap}},
      {nan, {1.0f, 4.0f, Text3dPipe::bitmap}},
  };
  // NaN compares false with every number, so it has to end up with 0 and -2 instead of being
  // passed on as a range. The -99 only labels the case without a range in a failure message.
  for (const Case& c : cases) EXPECT_EQ(text3d_batch_mode(c.range), c.mode) << c.range.value_or(-99.0f);
}

TEST(Text3dRows, AGlyphIsReLaidIntoSlotsWithItsColourDecoded) {
  scene::SceneGlyph glyph;
  // Each word holds its index plus one, so a value in the finished row names its source: 9 in slot
  // 0 came from word 8.
  for (std::size_t i = 0; i < glyph.words.size(); ++i) glyph.words[i] = static_cast<float>(i + 1);
  glyph.words[4] = 0.5f;  // sRGB red
  // Two rows are already present, so the glyph must be appended behind them; the returned range is
  // the first new row, 2, and the count, 1.
  std::vector<Text3dRow> rows(2);
  const Text3dRowRange range = append_text3d_rows(std::vector{glyph}, {1.0f, 6.0f, Text3dPipe::msdf}, rows);
  EXPECT_EQ(range, (Text3dRowRange{2, 1}));
  const auto& w = rows[2].words;
  // Each group of three glyph words takes four slots, the fourth filled with 0, while glyph words
  // 0 to 3 move behind these groups unpadded.
  EXPECT_EQ((std::array<float, 4>{w[0], w[1], w[2], w[3]}), (std::array<float, 4>{9, 10, 11, 0}));
  EXPECT_EQ((std::array<float, 4>{w[4], w[5], w[6], w[7]}), (std::array<float, 4>{12, 13, 14, 0}));
  EXPECT_EQ((std::array<float, 4>{w[8], w[9], w[10], w[11]}), (std::array<float, 4>{15, 16, 17, 0}));
  EXPECT_EQ((std::array<float, 4>{w[12], w[13], w[14], w[15]}), (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(w[16], vesk_math::srgb_to_linear(0.5f));
  EXPECT_FLOAT_EQ(w[19], 8.0f) << "alpha unchanged";
  // The last slots mix sources: 18 is glyph word 17, then come the batch's range 6 and mode 1, so
  // the row itself carries what the batch chose.
  EXPECT_EQ((std::array<float, 4>{w[20], w[21], w[22], w[23]}), (std::array<float, 4>{18, 6, 1, 0}));
}

TEST(Text3dRows, SixtyFiveGlyphsGrowTheBufferToTheNextPowerOfTwo) {
  EXPECT_EQ(text3d_capacity_rows(text3d_initial_rows, 64), 64u);
  EXPECT_EQ(text3d_capacity_rows(text3d_initial_rows, 65), 128u);
  // 128 rows of 24 floats, 96 bytes each, make 12288 bytes.
  EXPECT_EQ(text3d_capacity_rows(text3d_initial_rows, 65) * text3d_row_size, 12'288u);
  // Doubling 0 would stay at 0 for ever, so an empty capacity has to be lifted to 1 first.
  EXPECT_EQ(text3d_capacity_rows(0, 1), 1u);
}

TEST(Text3dRows, AShortAtlasUploadIsPaddedWithTransparentBlack) {
  // A 2 x 1 atlas at four bytes a pixel needs 8 bytes; five are given, so three zeros follow.
  const std::vector<std::uint8_t> pixels{255, 255, 255, 255, 9};
  const std::vector<std::uint8_t> bytes = text3d_atlas_bytes(2, 1, pixels);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{255, 255, 255, 255, 9, 0, 0, 0}));
  EXPECT_EQ(text3d_atlas_bytes(0, 0, {}).size(), 4u) << "a side of 0 counts as 1";
}

TEST(Text3dRows, AGlyphAtOrBehindTheCameraStillGetsAFinitePixelRange) {
  camera::FrameCamera camera;
  camera.eye = {0, 0, 5};
  camera.aspect = 1.0f;
  const vesk_math::Mat4 view_proj = camera::camera_view_proj(camera);
  // The third centre is the eye itself, where a perspective divide has a w of 0 and would give
  // infinity or NaN without a guard.
  for (const vesk_math::Vec3 centre : {vesk_math::Vec3{0, 0, 0}, vesk_math::Vec3{0, 0, 9}, camera.eye}) {
    const float spr = text3d_screen_px_range(view_proj, {64, 64}, centre, {0.5f, 0, 0}, {0, 0.5f, 0}, 32.0f, 4.0f);
    EXPECT_TRUE(std::isfinite(spr)) << centre.z;
    EXPECT_GE(spr, 0.0f);
  }
  // In front, a unit glyph of 32 px covering its projected size gives a range scaled by it.
  const float front = text3d_screen_px_range(view_proj, {64, 64}, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 32.0f, 4.0f);
  EXPECT_GT(front, 0.0f);
}

// Dawn compiles the program and accepts both pipelines, single-sampled and multisampled.
TEST(Text3dPipelines, BothPipelinesBuildForTheSceneFormats) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  const BindLayout layout = text3d_bind_group_layout(gpu.device);
  // The sample count is fixed when a pipeline is built, so each count needs its own pair.
  for (const std::uint32_t samples : {1u, 4u}) {
    auto built = build_text3d_pipelines(gpu, layout.handle, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float},
                                        vesk_gpu::TextureFormat{vesk_gpu::FormatKind::depth32_float}, samples);
    ASSERT_TRUE(built) << samples << ": " << to_string(built.error());
    EXPECT_TRUE(built->bitmap && built->msdf);
    EXPECT_EQ(built->sample_count, samples);
  }
}

}  // namespace text3d_rows_test
