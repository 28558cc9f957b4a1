/*
 * Checks two sizing rules of the blur against hand-worked numbers: the margin that follows from
 * the three box widths, and the largest area the jobs of one slot need once divided by a factor.
 * The widths are asserted first, so a change in them shows apart from a change in the margin rule.
 */
#include "framework/gpu_render/blur_sizing.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/paint/blur.h"

namespace {

using namespace vesk_render;

TEST(BoxBlurMargin, SumOfRadiiLessTheLastNonZeroPlusOne) {
  ASSERT_EQ(vesk_ui::gaussian_box_sizes(0.5f).widths, (std::array<std::uint32_t, 3>{1, 1, 1}));
  EXPECT_EQ(box_blur_margin(0.5f), 0u);
  ASSERT_EQ(vesk_ui::gaussian_box_sizes(2.0f).widths, (std::array<std::uint32_t, 3>{3, 3, 5}));
  EXPECT_EQ(box_blur_margin(2.0f), 3u);  // radii 1, 1, 2: 4 - 2 + 1
  // Widths 1, 1, 3 (one reaching box, the last): radii 0, 0, 1, so 1 - 1 + 1.
  ASSERT_EQ(vesk_ui::gaussian_box_sizes(0.8f).widths, (std::array<std::uint32_t, 3>{1, 1, 3}));
  EXPECT_EQ(box_blur_margin(0.8f), 1u);
  EXPECT_EQ(box_blur_margin(0.0f), 0u);
}

TEST(BlurWorkExtent, LargestBlurJobOfTheSlotPerAxis) {
  const std::vector<BlurJob> jobs = {
      {blur_job_blur, 4.0f, 0, {0, 0, 10, 3}},
      {blur_job_blur, 4.0f, 0, {5, 5, 8, 12}},     // 3 × 7
      {blur_job_copy, 0.0f, 0, {0, 0, 100, 100}},  // copies do not blur
      {blur_job_blur, 4.0f, 1, {0, 0, 50, 50}},    // another slot
      {blur_job_blur, 4.0f, 0, {9, 9, 4, 4}},      // empty: still 1 × 1
  };
  using Extent = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  EXPECT_EQ(blur_work_extent(jobs, 0, 0), (Extent{{10, 7}}));  // factor 0 divides by 1
  EXPECT_EQ(blur_work_extent(jobs, 0, 1), (Extent{{10, 7}}));
  // Width and height come from different jobs, and the division rounds up: 10 / 4 gives 3, 7 / 4
  // gives 2.
  EXPECT_EQ(blur_work_extent(jobs, 0, 4), (Extent{{3, 2}}));
  EXPECT_EQ(blur_work_extent(jobs, 1, 3), (Extent{{17, 17}}));
  // A slot without jobs has no extent.
  EXPECT_EQ(blur_work_extent(jobs, 2, 1), Extent{});
  EXPECT_EQ(blur_work_extent(std::vector<BlurJob>{{blur_job_blur, 1.0f, 0, {9, 9, 4, 4}}}, 0, 2), (Extent{{1, 1}}));
}

}  // namespace
