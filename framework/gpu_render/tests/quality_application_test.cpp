/*
 * Turns requested quality settings into the values the renderer can really use, and checks the
 * edges of each conversion. Plain function calls with literal inputs cover sample counts, shadow
 * map sizes, image-based lighting cubes and scaled view sizes, so no device is created and the
 * tests share no state. The last test checks which upload errors a frame survives and which are
 * handed on.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "framework/gpu_render/frame_renderer/quality_application.h"
#include "framework/gpu_render/frame_renderer/upload_outcome.h"

namespace {

using namespace vesk_render;

// Bit n of the mask set when n samples are usable.
constexpr std::uint32_t quality_samples_mask(std::initializer_list<std::uint32_t> counts) {
  // The counts are bit positions, not bit values: {2, 4} gives (1 << 2) | (1 << 4) = 20. A count
  // has to stay below 32 for the shift to be defined.
  std::uint32_t mask = 0;
  for (const std::uint32_t n : counts) mask |= 1u << n;
  return mask;
}

// Level n stands for 2^n samples, so a request of 3 asks for 8. With only 2 and 4 usable the
// search goes down to level 2, which is 4 samples. Level 0 is the fallback even when the mask has
// no bit for one sample.
TEST(QualityApplication, SampleCountFollowsTheDeviceMask) {
  struct Case {
    std::uint8_t requested;
    std::uint32_t mask;
    std::uint8_t level;
    std::uint32_t samples;
  };
  const std::vector<Case> cases{
      {3, quality_samples_mask({2, 4}), 2, 4},      // 8 is not usable: the next lower usable level
      {3, quality_samples_mask({2, 4, 8}), 3, 8},
      {1, quality_samples_mask({4, 8}), 0, 1},      // nothing at or below the request
      {3, 0, 0, 1},                         // a mask without bits
      {0, quality_samples_mask({2, 4, 8}), 0, 1},
      {0, 0xffffffffu, 0, 1},               // level 0 never looks at the mask
      {2, quality_samples_mask({2}), 1, 2},
  };
  for (const Case& k : cases) {
    const std::uint8_t level = effective_msaa_level(k.requested, k.mask);
    // The braces widen the level to int, since a std::uint8_t would be streamed as a character.
    EXPECT_EQ(level, k.level) << int{k.requested} << " on mask " << k.mask;
    EXPECT_EQ(msaa_sample_count(level), k.samples) << int{k.requested} << " on mask " << k.mask;
  }
}

TEST(QualityApplication, ShadowMapSizeIsClampedIntoTheLimit) {
  EXPECT_EQ(clamped_shadow_map_size(0, 2048), 1u);
  EXPECT_EQ(clamped_shadow_map_size(8192, 2048), 2048u);
  EXPECT_EQ(clamped_shadow_map_size(1024, 2048), 1024u);
}

// The second number is the length of the full mip chain of the first: 32, 16, 8, 4, 2, 1 makes 6,
// and 256 makes 9. The third is a quarter of the first.
TEST(QualityApplication, IblCubesAreMadeOnlyWhenTheirSizesChange) {
  EXPECT_EQ(ibl_cube_sizes(0), (IblCubeSizes{32, 6, 8}));
  EXPECT_EQ(ibl_cube_sizes(3), (IblCubeSizes{256, 9, 64}));
  // The scene pass starts with 64 and 16: level 1 asks for nothing new.
  EXPECT_EQ(ibl_cubes_to_create(1, 64, 16), std::nullopt);
  EXPECT_EQ(ibl_cubes_to_create(2, 64, 16), (IblCubeSizes{128, 8, 32}));
  // Only the second size differs here (32 instead of 16), yet the whole set of sizes is returned,
  // including the 64 that already matched.
  EXPECT_EQ(ibl_cubes_to_create(1, 64, 32), (IblCubeSizes{64, 7, 16}));
}

TEST(QualityApplication, ScaledViewSizeNeverEnlargesAndNeverVanishes) {
  const auto at_scale = [](float scale) { return std::optional<QualityTier>(QualityTier{.render_scale = scale}); };
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  // The four integers are left, top, right and bottom. Half of 101 is 50.5 and becomes 51; half of
  // 51 is 25.5 and becomes 26.
  EXPECT_EQ(scaled_view_size(at_scale(0.5f), 0, 0, 101, 51), (Size{51, 26}));  // halves round away from zero
  EXPECT_EQ(scaled_view_size(at_scale(2.0f), 0, 0, 101, 51), (Size{101, 51}));
  EXPECT_EQ(scaled_view_size(std::nullopt, 10, 20, 10, 70), (Size{1, 50}));    // zero width
  EXPECT_EQ(scaled_view_size(std::nullopt, 30, 0, 10, 5), (Size{1, 5}));       // inverted
  EXPECT_EQ(scaled_view_size(at_scale(0.0f), 0, 0, 100, 100), (Size{1, 1}));
  EXPECT_EQ(scaled_view_size(at_scale(-1.0f), 0, 0, 100, 100), (Size{1, 1}));
  EXPECT_EQ(scaled_view_size(at_scale(std::numeric_limits<float>::quiet_NaN()), 0, 0, 100, 100), (Size{1, 1}));
  // Corners far apart: the extent does not fit 32 signed bits.
  const std::int32_t low = std::numeric_limits<std::int32_t>::min();
  const std::int32_t high = std::numeric_limits<std::int32_t>::max();
  // The width is 2^32 - 1, the largest unsigned 32-bit value. Passing it through a float would
  // round it up to 2^32.
  EXPECT_EQ(scaled_view_size(std::nullopt, low, 0, high, 1), (Size{4294967295u, 1}));
}

TEST(QualityApplication, AFullMaterialTableStillRendersOtherUploadErrorsReachTheCompositor) {
  EXPECT_TRUE(frame_upload_outcome({}));
  EXPECT_TRUE(frame_upload_outcome(std::unexpected(RenderError{TableFull{RenderTable::Material, 4096}})));
  const RenderError missing{Unavailable{"no adapter"}};
  auto passed_on = frame_upload_outcome(std::unexpected(missing));
  ASSERT_FALSE(passed_on);
  EXPECT_EQ(passed_on.error(), missing);
}

}  // namespace
